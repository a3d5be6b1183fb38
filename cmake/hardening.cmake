# The hardening Debian builds its packages with: fortified libc calls,
# stack protection, and a GOT made read-only at start (relro, bindnow);
# PIE is the compiler's default. Not in the sanitizer and fuzz builds, which
# bring their own checks, nor for the web. Fortifying needs an optimised
# build, so a Debug build goes without it.
option(SKYROAM_HARDEN "Build with Debian's hardening flags" ON)
if(SKYROAM_HARDEN AND NOT EMSCRIPTEN AND NOT SKYROAM_SANITIZE AND NOT SKYROAM_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
