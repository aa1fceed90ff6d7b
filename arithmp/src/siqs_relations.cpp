// The partial relations' graph: a forest grown by union-find, each edge that closes a cycle
// turned into the relations along it.
#include "siqs_relations.hpp"

#include <algorithm>

namespace arithmp::siqs {

void Collected::add(std::vector<Relation>&& batch, u64 polys) {
  polynomials += polys;
  ++a_values;
  for (Relation& r : batch) {
    // mpz_get_ui reads the low limb of |x|: X and -X share a key.
    const u64 key = mpz_get_ui(r.x.get_mpz_t()) ^ (u64{mpz_sizeinbase(r.x.get_mpz_t(), 2)} << 56);
    if (!seen_.insert(key).second) continue;
    const std::size_t id = relations.size();
    const u64 a = r.large, b = r.large2;
    relations.push_back(std::move(r));
    if (a == 1 && b == 1) {
      full.push_back(id);
      continue;
    }
    ++partial;
    double_partial += a != 1 && b != 1;
    edge(a, b, id);
  }
}

void Collected::vertex(u64 v) {
  auto [it, fresh] = vertices_.try_emplace(v);
  if (fresh) it->second.leader = v;
}

u64 Collected::leader(u64 v) {
  u64 root = v;
  while (vertices_[root].leader != root) root = vertices_[root].leader;
  while (v != root) {
    Vertex& x = vertices_[v];
    v = x.leader;
    x.leader = root;
  }
  return root;
}

// Makes v the root of its tree, turning the edges on its way up.
void Collected::reroot(u64 v) {
  u64 prev = 0;
  std::size_t prev_edge = 0;
  while (v != 0) {
    Vertex& x = vertices_[v];
    const u64 up = x.parent;
    const std::size_t up_edge = x.edge;
    x.parent = prev, x.edge = prev_edge;
    prev = v, prev_edge = up_edge, v = up;
  }
}

void Collected::edge(u64 a, u64 b, std::size_t id) {
  vertex(a), vertex(b);
  const u64 la = leader(a), lb = leader(b);
  if (la != lb) {
    // The smaller tree hangs under the other, so that rerooting stays cheap.
    if (vertices_[la].size < vertices_[lb].size) std::swap(a, b);
    const u64 big = leader(a), small = leader(b);
    reroot(b);
    vertices_[b].parent = a, vertices_[b].edge = id;
    vertices_[small].leader = big;
    vertices_[big].size += vertices_[small].size;
    return;
  }
  // The path from b up to the first ancestor of a, then from a up to it. The trees are mostly
  // shallow: a list searched in turn, sorted once when long.
  std::vector<u64> above_a;
  for (u64 v = a; v != 0; v = vertices_[v].parent) above_a.push_back(v);
  const bool sorted = above_a.size() > 32;
  if (sorted) std::sort(above_a.begin(), above_a.end());
  auto above = [&](u64 v) {
    return sorted ? std::binary_search(above_a.begin(), above_a.end(), v)
                  : std::find(above_a.begin(), above_a.end(), v) != above_a.end();
  };
  std::vector<std::size_t> cycle{id};
  u64 meet = b;
  for (; !above(meet); meet = vertices_[meet].parent) cycle.push_back(vertices_[meet].edge);
  for (u64 v = a; v != meet; v = vertices_[v].parent) cycle.push_back(vertices_[v].edge);
  cycles.push_back(std::move(cycle));
}

}  // namespace arithmp::siqs
