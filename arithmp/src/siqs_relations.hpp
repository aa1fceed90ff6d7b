// The relations gathered from the sieve, and the cycles of the partial ones.
#pragma once

#include <cstdint>
#include <vector>

#include "siqs_sieve.hpp"

namespace arithmp::siqs {

// The relations of the A's 0, 1, 2, ... in order, however the threads finished them. A partial
// relation is an edge between its two large primes (1 standing for the missing one); an edge
// that closes a cycle in the forest of those before it gives a cycle: the relations along it,
// whose product has every large prime to an even power.
class Collected {
 public:
  std::vector<Relation> relations;
  std::vector<std::size_t> full;                 // indices into relations
  std::vector<std::vector<std::size_t>> cycles;  // likewise
  std::size_t partial = 0, double_partial = 0;
  u64 polynomials = 0, a_values = 0;

  // Adds the relations of the next A, sieved as polys polynomials; a relation already seen (as X
  // or -X) is dropped.
  void add(std::vector<Relation>&& batch, u64 polys);

 private:
  static constexpr std::size_t none = SIZE_MAX;
  // Keys never 0 to their positions, by open addressing on a power-of-two table.
  class Index {
   public:
    // The position of key, or next (then recorded) when it is new; fresh tells which.
    std::size_t find_or_add(u64 key, std::size_t next, bool& fresh);

   private:
    std::vector<u64> keys_;
    std::vector<std::size_t> values_;
    std::size_t count_ = 0;
    unsigned shift_ = 64;
  };
  struct Vertex {
    std::size_t parent = none;  // in the forest; none at a root
    std::size_t edge = 0;       // the relation to the parent
    std::size_t leader = 0;     // union-find
    std::size_t size = 1;
  };
  // The vertex of large prime v, made when new.
  std::size_t vertex(u64 v);
  std::size_t leader(std::size_t v);
  void reroot(std::size_t v);
  void edge(std::size_t a, std::size_t b, std::size_t id);

  Index seen_;  // the relations' keys; the key 0 apart
  bool seen_zero_ = false;
  Index index_;  // large prime -> its vertex
  std::vector<Vertex> vertices_;
};

}  // namespace arithmp::siqs
