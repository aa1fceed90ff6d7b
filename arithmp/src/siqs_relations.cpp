// The partial relations' graph: a forest grown by union-find, each edge that closes a cycle
// turned into the relations along it.
#include "siqs_relations.hpp"

#include <algorithm>
#include <bit>

namespace arithmp::siqs {

std::size_t Collected::Index::find_or_add(u64 key, std::size_t next, bool& fresh) {
  if (2 * (count_ + 1) > keys_.size()) {  // at most half full: short probes
    std::vector<u64> keys = std::move(keys_);
    std::vector<std::size_t> values = std::move(values_);
    const std::size_t size = std::max<std::size_t>(64, 2 * keys.size());
    keys_.assign(size, 0), values_.assign(size, 0);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    count_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) find_or_add(keys[i], values[i], fresh);
  }
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t i = (key * 0x9E3779B97F4A7C15ULL) >> shift_;; i = (i + 1) & mask) {
    if (keys_[i] == key) return fresh = false, values_[i];
    if (keys_[i] == 0) {
      keys_[i] = key, values_[i] = next, ++count_;
      return fresh = true, next;
    }
  }
}

void Collected::add(std::vector<Relation>&& batch, u64 polys) {
  polynomials += polys;
  ++a_values;
  for (Relation& r : batch) {
    // mpz_get_ui reads the low limb of |x|: X and -X share a key.
    const u64 key = mpz_get_ui(r.x.get_mpz_t()) ^ (u64{mpz_sizeinbase(r.x.get_mpz_t(), 2)} << 56);
    bool fresh = !seen_zero_;
    if (key == 0)
      seen_zero_ = true;
    else
      seen_.find_or_add(key, 0, fresh);
    if (!fresh) continue;
    const std::size_t id = relations.size();
    const u64 a = r.large, b = r.large2;
    relations.push_back(std::move(r));
    if (a == 1 && b == 1) {
      full.push_back(id);
      continue;
    }
    ++partial;
    double_partial += a != 1 && b != 1;
    const std::size_t va = vertex(a);
    edge(va, vertex(b), id);
  }
}

std::size_t Collected::vertex(u64 v) {
  bool fresh = false;
  const std::size_t at = index_.find_or_add(v, vertices_.size(), fresh);
  if (fresh) vertices_.push_back({none, 0, at, 1});
  return at;
}

std::size_t Collected::leader(std::size_t v) {
  std::size_t root = v;
  while (vertices_[root].leader != root) root = vertices_[root].leader;
  while (v != root) {
    Vertex& x = vertices_[v];
    v = x.leader;
    x.leader = root;
  }
  return root;
}

// Makes v the root of its tree, turning the edges on its way up.
void Collected::reroot(std::size_t v) {
  std::size_t prev = none, prev_edge = 0;
  while (v != none) {
    Vertex& x = vertices_[v];
    const std::size_t up = x.parent, up_edge = x.edge;
    x.parent = prev, x.edge = prev_edge;
    prev = v, prev_edge = up_edge, v = up;
  }
}

void Collected::edge(std::size_t a, std::size_t b, std::size_t id) {
  const std::size_t la = leader(a), lb = leader(b);
  if (la != lb) {
    // The smaller tree hangs under the other, so that rerooting stays cheap.
    if (vertices_[la].size < vertices_[lb].size) std::swap(a, b);
    const std::size_t big = leader(a), small = leader(b);
    reroot(b);
    vertices_[b].parent = a, vertices_[b].edge = id;
    vertices_[small].leader = big;
    vertices_[big].size += vertices_[small].size;
    return;
  }
  // The path from b up to the first ancestor of a, then from a up to it. The trees are mostly
  // shallow: a list searched in turn, sorted once when long.
  std::vector<std::size_t> above_a;
  for (std::size_t v = a; v != none; v = vertices_[v].parent) above_a.push_back(v);
  const bool sorted = above_a.size() > 32;
  if (sorted) std::sort(above_a.begin(), above_a.end());
  auto above = [&](std::size_t v) {
    return sorted ? std::binary_search(above_a.begin(), above_a.end(), v)
                  : std::find(above_a.begin(), above_a.end(), v) != above_a.end();
  };
  std::vector<std::size_t> cycle{id};
  std::size_t meet = b;
  for (; !above(meet); meet = vertices_[meet].parent) cycle.push_back(vertices_[meet].edge);
  for (std::size_t v = a; v != meet; v = vertices_[v].parent) cycle.push_back(vertices_[v].edge);
  cycles.push_back(std::move(cycle));
}

}  // namespace arithmp::siqs
