// Repeats found by a keyed hash: the reference vectors of SipHash-2-4, the first of each
// repeat whatever the key, and texts crafted against an unkeyed hash that cost a read
// or two a body, not one for every pair.
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/keyed_hash.h"
#include "tools/convert/body_case.h"
#include "tools/convert/duplicate_finder.h"

namespace {

TEST(KeyedHash, SipHashReferenceVectors) {
  // The key 00 01 ... 0F; the message 00 01 ... of each length.
  const HashKey key{0x0706050403020100, 0x0F0E0D0C0B0A0908};
  const std::pair<size_t, uint64_t> vectors[] = {{0, 0x726FDB47DD0E0E31}, {1, 0x74F839C593DC67FD},
                                                 {7, 0xAB0200F58B01D137}, {8, 0x93F5F5799A932462},
                                                 {15, 0xA129CA6149BE45E5}, {16, 0x3F2ACC7F57C29BDB}};
  for (const auto& [length, hash] : vectors) {
    std::string message;
    for (size_t k = 0; k < length; ++k) message += static_cast<char>(k);
    EXPECT_EQ(sip_hash(key, message), hash) << length;
  }
  EXPECT_NE(random_hash_key().k0, random_hash_key().k0);
}

// The bodies kept in memory, each at its index as its place; every read is counted.
struct KeptBodies {
  std::vector<std::string> bytes;
  std::vector<KeptBody> kept;
  int64_t reads = 0;

  KeptBodies(DuplicateFinder& finder, const std::vector<std::string>& bodies) : bytes(bodies) {
    for (size_t k = 0; k < bodies.size(); ++k)
      kept.push_back({static_cast<int64_t>(k), static_cast<int32_t>(bodies[k].size()), finder.hash_of(bodies[k])});
  }
  std::vector<int32_t> firsts(DuplicateFinder& finder) {
    return finder.firsts(kept, [this](int64_t place, std::span<char> out) {
      ++reads;
      const std::string& b = bytes[static_cast<size_t>(place)];
      if (b.size() != out.size()) return false;
      std::memcpy(out.data(), b.data(), b.size());
      return true;
    });
  }
};

std::string long_body(const std::string& middle) {
  return std::string(32, 'a') + middle + std::string(32, 'z');
}

TEST(DuplicateFinder, FirstOfEachRepeatWhateverTheKey) {
  struct Case {
    const char* name;
    Alike alike;
    std::vector<std::string> bodies;
    std::vector<int32_t> firsts;
  };
  const std::vector<Case> cases = {
      {"short, exactly", Alike::exactly, {"One.", "Two.", "One.", "one.", "Two.", "One."}, {-1, -1, 0, -1, 1, 0}},
      {"long, alike at the ends", Alike::exactly,
       {long_body("1"), long_body("2"), long_body("1"), long_body("3"), long_body("2"), long_body("22")},
       {-1, -1, 0, -1, 1, -1}},
      {"loosely", Alike::loosely, {"A  b\n c", "a B c", " a b c ", "a bc", "A\tB\tC\n"}, {-1, 0, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    for (const HashKey& key : {HashKey{1, 2}, HashKey{0x9E3779B97F4A7C15, 7}, random_hash_key()}) {
      DuplicateFinder finder(c.alike, key);
      KeptBodies kept(finder, c.bodies);
      EXPECT_EQ(kept.firsts(finder), c.firsts) << c.name << ", key " << key.k0;
    }
  }
}

// The multiplier's inverse modulo 2^64, by Newton's steps.
uint64_t inverse(uint64_t odd) {
  uint64_t x = odd;
  for (int k = 0; k < 5; ++k) x *= 2 - odd * x;
  return x;
}

// An 8-byte body whose hash, under the multiply-and-shift hash without a key that the
// build once used, ends in the given low 32 bits: every step of that hash inverted.
std::string body_hashing_to(uint64_t hash) {
  constexpr uint64_t kSeed = 8 * 0x9E3779B97F4A7C15, kMix = 0xFF51AFD7ED558CCD, kFinal = 0xC4CEB9FE1A85EC53;
  uint64_t h = hash ^ (hash >> 32);
  h *= inverse(kFinal);
  h ^= (h >> 29) ^ (h >> 58);
  h ^= h >> 32;
  const uint64_t word = (h * inverse(kMix)) ^ kSeed;
  std::string body(8, '\0');
  std::memcpy(body.data(), &word, sizeof word);
  return body;
}

TEST(DuplicateFinder, CraftedCollisionsCostAReadOrTwoABody) {
  std::vector<std::string> crafted, ends;
  for (uint64_t k = 1; k <= 4096; ++k) {
    crafted.push_back(body_hashing_to(k << 32 | 0x5EED));
    ends.push_back(long_body(std::to_string(1000000 + k)));
  }
  for (const auto& [name, bodies] : {std::pair{"colliding unkeyed", crafted}, std::pair{"alike at the ends", ends}}) {
    DuplicateFinder finder(Alike::exactly);
    KeptBodies kept(finder, bodies);
    EXPECT_EQ(kept.firsts(finder), std::vector<int32_t>(bodies.size(), -1)) << name;
    EXPECT_LE(kept.reads, 2 * static_cast<int64_t>(bodies.size())) << name;
  }
}

}  // namespace

// The loose form by its definition: every run of spaces, tabs and line ends one space,
// none at either end, every letter small.
std::string loose_form(const std::string& body) {
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  std::string form;
  for (const char c : body) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!form.empty() && form.back() != ' ') form += ' ';
      continue;
    }
    form += static_cast<char>(lower[static_cast<uint8_t>(c)]);
  }
  if (!form.empty() && form.back() == ' ') form.pop_back();
  return form;
}

// Bodies of every kind of byte (capitals and small letters of ASCII and of the code
// page, blanks, 0, the rest), mostly ASCII, whose runs cross the 16-byte blocks an ASCII
// run is taken by: each is found loosely alike to its loose form, and to a twin that
// differs in its blanks and its letters' case.
TEST(DuplicateFinder, LooseFormsOfEveryKindOfByte) {
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  std::vector<uint8_t> capitals;  // every byte with a small letter of its own
  for (int b = 0; b < 256; ++b)
    if (lower[static_cast<size_t>(b)] != b) capitals.push_back(static_cast<uint8_t>(b));
  ASSERT_GE(capitals.size(), 26u);
  const std::string blanks = " \t\n\r";
  std::mt19937 random(7);
  auto pick = [&random](size_t n) -> size_t { return random() % n; };
  auto any_byte = [&]() -> uint8_t {
    switch (pick(8)) {
      case 0: return capitals[pick(capitals.size())];
      case 1: return static_cast<uint8_t>(pick(256));
      default: return static_cast<uint8_t>('a' + pick(26));
    }
  };
  DuplicateFinder finder(Alike::loosely, HashKey{1, 2});
  for (int trial = 0; trial < 5000; ++trial) {
    std::string body, twin;
    const size_t runs = pick(8);
    for (size_t r = 0; r <= runs; ++r) {
      const size_t blank_run = r == 0 || r == runs ? pick(3) : 1 + pick(3);
      for (size_t k = 0; k < blank_run; ++k) body += blanks[pick(4)];
      for (size_t k = 0, n = r == 0 || r == runs ? pick(3) : 1 + pick(3); k < n; ++k) twin += blanks[pick(4)];
      if (r == runs) break;
      for (size_t k = 0, n = 1 + pick(40); k < n; ++k) {
        uint8_t b;
        do b = any_byte();
        while (blanks.find(static_cast<char>(b)) != std::string::npos);
        body += static_cast<char>(b);
        // The twin has another case where the byte has one.
        uint8_t other = lower[b];
        if (other == b)
          for (const uint8_t c : capitals)
            if (lower[c] == b && pick(2) == 0) other = c;
        twin += static_cast<char>(other);
      }
    }
    KeptBodies kept(finder, {body, loose_form(body), twin});
    ASSERT_EQ(kept.firsts(finder), (std::vector<int32_t>{-1, 0, 0})) << trial;
  }
}
