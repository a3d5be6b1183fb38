/*
 * Joins a number and its noun, singular only for exactly one.
 */
#include "tools/model/counted.h"

std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
