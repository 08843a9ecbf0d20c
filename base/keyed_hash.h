#pragma once

#include <cstdint>
#include <string_view>

// SipHash-2-4: a 64-bit hash under a 128-bit secret key. Without the key, no one can
// choose texts whose hashes meet, so a table of them stays short whatever it is fed.
struct HashKey {
  uint64_t k0 = 0, k1 = 0;
};

uint64_t sip_hash(const HashKey& key, std::string_view bytes);

// A key of the kernel's random bytes, new for each process.
HashKey random_hash_key();
