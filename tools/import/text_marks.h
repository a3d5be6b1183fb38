// The marks some editors put at the start of a text model file: a UTF-8
// byte order mark, read past, or UTF-16 text, which the readers cannot
// read and is named as such.
#pragma once

#include <string>

#include "tools/import/formats.h"

// The file's bytes without a UTF-8 byte order mark; true when one was
// there. A binary format (GLB, a binary STL) is never changed.
bool drop_utf8_mark(const std::string& bytes, ModelFormat format, std::string& without);

// True when the file is UTF-16 text (by its byte order mark, or by an
// ASCII STL's opening word spelled in UTF-16), with why.
bool is_utf16_text(const std::string& bytes, ModelFormat format, std::string& why);
