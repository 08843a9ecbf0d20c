#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Local time as the C library's localtime gives it, without its zone reader: the
// offset east of UTC, in seconds, in force at an instant. A zone file that is damaged or
// a TZ value that is no zone never ends the program; each gives what glibc gives (UTC
// where it cannot be read), so that every build of the program chooses alike.

// The offset at now for the TZ value tz (nullptr where TZ is unset), reading the zone
// file it names (a relative name under TZDIR, or /usr/share/zoneinfo), or
// /etc/localtime, into room, which it is done with on return. A zone file is a few
// kilobytes; one that fills room is taken for none.
inline constexpr size_t kZoneRoomBytes = 65536;
int32_t local_offset(int64_t now, const char* tz, std::span<unsigned char> room);

// The offset at now that the zone file's bytes give, leap seconds taken off; false when
// they are no zone file, which then counts as none.
bool offset_in_zone_file(const unsigned char* bytes, size_t size, int64_t now, int32_t& offset);

// The offset at now that a POSIX TZ string gives ("CET-1CEST,M3.5.0,M10.5.0/3"); false
// when it names no zone, which is then UTC.
bool offset_in_zone_rule(const char* rule, int64_t now, int32_t& offset);
