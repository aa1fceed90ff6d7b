// The relations gathered from the sieve, and the cycles of the partial ones.
#pragma once

#include <unordered_map>
#include <unordered_set>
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
  struct Vertex {
    u64 parent = 0;        // in the forest; 0 at a root
    std::size_t edge = 0;  // the relation to the parent
    u64 leader = 0;        // union-find
    std::size_t size = 1;
  };
  void vertex(u64 v);
  u64 leader(u64 v);
  void reroot(u64 v);
  void edge(u64 a, u64 b, std::size_t id);

  std::unordered_set<u64> seen_;
  std::unordered_map<u64, Vertex> vertices_;
};

}  // namespace arithmp::siqs
