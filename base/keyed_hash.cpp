#include "base/keyed_hash.h"

#include <bit>
#include <chrono>

#include <sys/random.h>
#include <unistd.h>

#include "base/byte_lanes.h"

namespace {

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void take(uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

}  // namespace

uint64_t sip_hash(const HashKey& key, std::string_view bytes) {
  SipState s{key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d, key.k0 ^ 0x6c7967656e657261,
             key.k1 ^ 0x7465646279746573};
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) s.take(load_lanes(bytes.data() + at));
  // The last word: the bytes left, and the length's low byte in its top lane.
  uint64_t last = uint64_t{bytes.size() & 0xFF} << 56;
  for (size_t k = 0; at + k < bytes.size(); ++k) last |= uint64_t{static_cast<uint8_t>(bytes[at + k])} << (8 * k);
  s.take(last);
  s.v2 ^= 0xFF;
  for (int k = 0; k < 4; ++k) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

HashKey random_hash_key() {
  HashKey key;
  if (getrandom(&key, sizeof key, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof key)) return key;
  // Before the kernel's pool is ready (early boot): the clock and the process, which no
  // one writing the text ahead of time can know.
  key.k0 = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  key.k1 = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
           (uint64_t{static_cast<uint32_t>(getpid())} << 32);
  return key;
}
