/* Forced first into each object of the program built with musl: libstdc++'s
 * os_defines.h asks glibc's __GLIBC_PREREQ, which musl lacks. */
#define __GLIBC_PREREQ(major, minor) 0
