# The hardening that Debian builds its packages with (dpkg-buildflags
# "hardening=+all" on bookworm): bounds-checked libc calls, stack canaries,
# stack-clash probes, control-flow protection, and a read-only, eagerly bound
# relocation table (g++ makes position-independent programs by default). The
# programs read key, ciphertext and PEM files from anyone.
# Only in the optimised builds that make packages, because fortified calls
# need optimisation; not with the sanitizers, which check those calls
# themselves and do not see the fortified ones. TESSARIN_HARDENED says whether
# this build is hardened.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT TESSARIN_SANITIZE AND NOT TESSARIN_FUZZ)
  set(TESSARIN_HARDENED ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                      -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  add_link_options(-Wl,-z,relro,-z,now)
else()
  set(TESSARIN_HARDENED OFF)
endif()
