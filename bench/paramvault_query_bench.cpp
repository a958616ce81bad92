// Query speed of libparamvault-vnd over a large synthetic set: audioTypeGetParamUnit
// for exact hits, widened hits and misses, normalising a path alone and the
// tree search alone, beside a floor measured in the same run: a bare uthash
// HASH_FIND_STR of the same normalised keys in a table of the same size.
//   paramvault_query_bench SETDIR [ROUNDS] [AUDIOTYPE]
// SETDIR is written by audio_param/tools/gen_audio_param.py; AUDIOTYPE defaults
// to Speech.
#include <stdint.h>
#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <uthash.h>

#include <paramvault/ParamVault.h>

#include "paramvault_bench_common.h"

namespace {

uintptr_t gSink;  // keeps the results of the timed calls alive

// Every full path of the audio type in "Type,Category,..." form, one category
// per category type; `mangle(typeIndex, name)` may replace a category name.
std::vector<std::string> fullPaths(AudioType* at, const std::function<std::string(int, const char*)>& mangle) {
  std::vector<std::string> paths{""};
  int index = 0;
  for (CategoryType* t = at->categoryTypeHash; t != nullptr; t = (CategoryType*)t->hh.next, index++) {
    std::vector<std::string> longer;
    for (const std::string& prefix : paths) {
      for (Category* c = t->allCategoryHash; c != nullptr; c = (Category*)c->hhAll.next) {
        longer.push_back(prefix + (prefix.empty() ? "" : ",") + t->name + "," + mangle(index, c->name));
      }
    }
    paths.swap(longer);
  }
  return paths;
}

// The floor's table: the same number of string keys as the tree, uthash as the library uses it.
struct FloorEntry {
  const char* key;
  UT_hash_handle hh;
};

struct Row {
  const char* name;
  double ns;  // per query, best round
};

// Best time per call of one pass of `query` over `keys`, repeated so that a round takes about 20 ms.
template <typename Q>
double nsPerQuery(int rounds, const std::vector<const char*>& keys, Q query) {
  auto pass = [&](long reps) {
    for (long r = 0; r < reps; r++) {
      for (const char* k : keys) gSink += (uintptr_t)query(k);
    }
  };
  double once = pvbench::bestSeconds(3, [&] { pass(1); });
  long reps = std::max(1L, (long)(0.02 / std::max(once, 1e-9)));
  return pvbench::bestSeconds(rounds, [&] { pass(reps); }) / ((double)reps * (double)keys.size()) * 1e9;
}

std::vector<const char*> cstrs(const std::vector<std::string>& v) {
  std::vector<const char*> out;
  for (const std::string& s : v) out.push_back(s.c_str());
  return out;
}

// How many keys give a unit; -1 if any normalises to nothing.
int countHits(AudioType* at, const std::vector<std::string>& keys) {
  int hits = 0;
  for (const std::string& k : keys) hits += audioTypeGetParamUnit(at, k.c_str()) != nullptr;
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SETDIR [ROUNDS] [AUDIOTYPE]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 2 ? atoi(argv[2]) : 10;
  const char* typeName = argc > 3 ? argv[3] : "Speech";
  std::string real;
  auto handset = pvbench::mountSet(argv[1], &real);
  if (!handset) return 1;
  AppHandle h;
  pvbench::loadHandle(&h);
  AudioType* at = appHandleGetAudioTypeByName(&h, typeName);
  if (at == nullptr || HASH_COUNT(at->categoryTypeHash) == 0) {
    fprintf(stderr, "audio type %s not loaded or without category types\n", typeName);
    return 1;
  }
  const size_t typeCount = HASH_COUNT(at->categoryTypeHash);

  // Inputs: exact paths; paths whose last category is unknown (one category
  // dropped finds the entry); paths whose second category is unknown (found
  // only by the first category alone); paths of unknown categories (no entry,
  // no default entry in the synthetic set).
  auto keep = [](int, const char* name) { return std::string(name); };
  std::vector<std::string> exact = fullPaths(at, keep);
  std::vector<std::string> widenLast = fullPaths(at, [&](int i, const char* n) {
    return i == (int)typeCount - 1 ? std::string("x") + n : std::string(n);
  });
  std::vector<std::string> widenToFirst = fullPaths(at, [&](int i, const char* n) {
    return i == 1 ? std::string("x") + n : std::string(n);
  });
  std::vector<std::string> miss = fullPaths(at, [](int, const char* n) { return std::string("x") + n; });
  std::vector<std::string> normalised;
  for (const std::string& k : exact) {
    UT_string* s = utilNormalizeCategoryPathForAudioType(k.c_str(), at);
    normalised.push_back(utstring_body(s));
    utstring_free(s);
  }

  // The floor table: as many entries as the tree, keyed by the tree's paths.
  std::vector<FloorEntry> floorEntries(HASH_COUNT(at->paramTreeHash));
  FloorEntry* floorHash = nullptr;
  size_t i = 0;
  for (ParamTree* t = at->paramTreeHash; t != nullptr; t = (ParamTree*)t->hh.next, i++) {
    floorEntries[i].key = t->categoryPath;
    HASH_ADD_KEYPTR(hh, floorHash, floorEntries[i].key, strlen(floorEntries[i].key), &floorEntries[i]);
  }

  int exactHits = countHits(at, exact), lastHits = countHits(at, widenLast),
      firstHits = countHits(at, widenToFirst), missHits = countHits(at, miss);
  if (exactHits != (int)exact.size() || lastHits != (int)widenLast.size() ||
      firstHits != (int)widenToFirst.size() || missHits != 0) {
    fprintf(stderr, "unexpected answers: exact %d/%zu, widened %d/%zu and %d/%zu, misses found %d\n", exactHits,
            exact.size(), lastHits, widenLast.size(), firstHits, widenToFirst.size(), missHits);
    return 1;
  }

  auto query = [at](const char* k) { return audioTypeGetParamUnit(at, k); };
  std::vector<Row> rows;
  double floorNs = nsPerQuery(rounds, cstrs(normalised), [floorHash](const char* k) {
    FloorEntry* e = nullptr;
    HASH_FIND_STR(floorHash, k, e);
    return e;
  });
  rows.push_back({"exact hit", nsPerQuery(rounds, cstrs(exact), query)});
  rows.push_back({"widened hit, last category dropped", nsPerQuery(rounds, cstrs(widenLast), query)});
  rows.push_back({"widened hit, down to first category", nsPerQuery(rounds, cstrs(widenToFirst), query)});
  rows.push_back({"miss (no default entry)", nsPerQuery(rounds, cstrs(miss), query)});
  rows.push_back({"normalise alone (exact inputs)", nsPerQuery(rounds, cstrs(exact), [at](const char* k) {
                    UT_string* s = utilNormalizeCategoryPathForAudioType(k, at);
                    size_t len = utstring_len(s);
                    utstring_free(s);
                    return len;
                  })});
  rows.push_back({"searchParamTree alone (normalised)", nsPerQuery(rounds, cstrs(normalised), [at](const char* k) {
                    return searchParamTree(at, k);
                  })});
  rows.push_back({"floor: HASH_FIND_STR, same keys", floorNs});

  printf("set %s: audio type %s, %zu category types, %u tree entries, %u units; %zu paths per kind\n",
         real.c_str(), typeName, typeCount, HASH_COUNT(at->paramTreeHash), HASH_COUNT(at->paramUnitHash),
         exact.size());
  printf("%-38s %10s %14s %9s\n", "audioTypeGetParamUnit / part", "ns/query", "queries/s", "x floor");
  for (const Row& r : rows) {
    printf("%-38s %10.1f %14.0f %9.1f\n", r.name, r.ns, 1e9 / r.ns, r.ns / floorNs);
  }
  printf("ratio exact hit / floor: %.1f (aim: within 3; best of %d rounds)\n", rows[0].ns / floorNs, rounds);
  HASH_CLEAR(hh, floorHash);
  appHandleUninit(&h);
  return gSink == 1 ? 3 : 0;
}
