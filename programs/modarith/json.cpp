#include "json.hpp"

namespace explorer::json {

std::string integer(u64 value) {
  return std::to_string(value);
}
std::string integer(arith64::u128 value) {
  return decimal(value);
}

Object range_line(u64 n, u64 phi, u64 lambda) {
  Object o = Object::object();
  o["n"] = integer(n);
  o["phi"] = integer(phi);
  o["lambda"] = integer(lambda);
  o["q"] = integer(phi / lambda);
  return o;
}

std::string line(const Object& object) {
  // Replace, not throw, on bytes that are not UTF-8: an error message may quote the input.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Object integers(const std::vector<u64>& values) {
  Object list = Object::array();
  for (u64 v : values) list.push_back(integer(v));
  return list;
}

Object factorization(const arith64::Factorization& f) {
  Object list = Object::array();
  for (const arith64::PrimePower& pp : f)
    list.push_back({{"p", integer(pp.p)}, {"e", integer(u64{pp.e})}});
  return list;
}

Object query(std::string_view command) {
  Object object = Object::object();
  // A query's keys fit without the vector of keys growing, one allocation less per key.
  object.get_ref<Object::object_t&>().reserve(12);
  object["commande"] = command;
  return object;
}

void write(Session& s, Object& object, bool ok) {
  object["verifie"] = ok;
  // One buffer for every line of a batch, not a string each.
  thread_local std::string buffer;
  buffer.clear();
  nlohmann::detail::serializer<Object> serializer(nlohmann::detail::output_adapter<char>(buffer),
                                                  ' ', nlohmann::json::error_handler_t::replace);
  serializer.dump(object, false, false, 0);
  buffer += '\n';
  s.out << buffer;
  if (!ok) s.raise(exit_check_failed);
}

void write_error(Session& s, std::string_view message, long line_number) {
  Object object = Object::object();
  object["erreur"] = message;
  object["ligne"] = line_number;
  s.out << line(object) << '\n';
}

}  // namespace explorer::json
