// tvres: builds the resource table a host program carries, as a C source file.
//
//   tvres -o table.c [NAME=]file.rexx ... [-r TYPE:ID=file] ...
//
// Each REXX file becomes a sub-procedure: its name is NAME, or the file's name without
// folder and extension, upper-cased either way. The table holds the count (type 65535,
// id 1), the names (id 2) and each source text followed by a zero byte (ids 3 and up, in
// the order given). -r adds any other file as resource TYPE:ID, byte for byte. Link the
// output into the program and export its symbol TvResourceTable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Resource {
  uint32_t type;
  uint32_t id;
  std::string data;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "tvres: %s\n", why.c_str());
  std::exit(1);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string DefaultName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

uint32_t ReadNumber(const std::string& s, const std::string& what) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 10)
    Fail("bad " + what + ": " + s);
  unsigned long long v = std::stoull(s);
  if (v > 0xFFFFFFFFull) Fail("bad " + what + ": " + s);
  return uint32_t(v);
}

void WriteBytes(FILE* out, const std::string& name, const std::string& data) {
  std::fprintf(out, "static const unsigned char %s[%zu] = {", name.c_str(),
               data.empty() ? size_t(1) : data.size());
  for (size_t i = 0; i < data.size(); ++i)
    std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n  " : "", unsigned(static_cast<unsigned char>(data[i])));
  if (data.empty()) std::fprintf(out, "0");
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::pair<std::string, std::string>> subprocs;  // name, file
  std::vector<Resource> resources;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "-r" && i + 1 < argc) {
      std::string arg = argv[++i];
      size_t colon = arg.find(':'), eq = arg.find('=');
      if (colon == std::string::npos || eq == std::string::npos || eq < colon)
        Fail("-r wants TYPE:ID=file, not " + arg);
      Resource r{ReadNumber(arg.substr(0, colon), "type"),
                 ReadNumber(arg.substr(colon + 1, eq - colon - 1), "id"),
                 ReadFile(arg.substr(eq + 1))};
      if (r.type == 65535) Fail("type 65535 is the sub-procedure table's own");
      resources.push_back(std::move(r));
    } else if (!a.empty() && a[0] != '-') {
      size_t eq = a.find('=');
      if (eq == std::string::npos)
        subprocs.emplace_back(Upper(DefaultName(a)), a);
      else
        subprocs.emplace_back(Upper(a.substr(0, eq)), a.substr(eq + 1));
    } else {
      Fail("usage: tvres -o table.c [NAME=]file.rexx ... [-r TYPE:ID=file] ...");
    }
  }
  if (output.empty()) Fail("usage: tvres -o table.c [NAME=]file.rexx ... [-r TYPE:ID=file] ...");

  std::set<std::string> seen;
  std::string count(4, '\0'), names;
  uint32_t n = uint32_t(subprocs.size());
  for (int b = 0; b < 4; ++b) count[size_t(b)] = char((n >> (8 * b)) & 0xFF);
  std::vector<Resource> table;
  if (n) {
    table.push_back({65535, 1, count});
    table.push_back({65535, 2, ""});
  }
  uint32_t id = 3;
  for (auto& [name, file] : subprocs) {
    if (name.empty() || name.find('\0') != std::string::npos) Fail("empty name for " + file);
    if (!seen.insert(name).second) Fail("the name " + name + " is given twice");
    std::string source = ReadFile(file);
    // The table's texts end at their first zero byte: a zero inside would cut the program.
    if (source.find('\0') != std::string::npos) Fail(file + " holds a zero byte");
    names += name;
    names += '\0';
    table.push_back({65535, id++, source + '\0'});
  }
  if (n) table[1].data = names;
  std::set<std::pair<uint32_t, uint32_t>> keys;
  for (Resource& r : resources) {
    if (!keys.insert({r.type, r.id}).second) Fail("a resource is given twice");
    table.push_back(std::move(r));
  }

  FILE* out = std::fopen(output.c_str(), "w");
  if (!out) Fail("cannot write " + output);
  std::fprintf(out, "/* Resource table written by tvres; rebuild it rather than edit it. */\n");
  std::fprintf(out, "#include <stdint.h>\n\n");
  std::fprintf(out,
               "struct TvResourceEntry { uint32_t type, id, size, reserved; const void* data; };\n"
               "struct TvResourceDirectory { uint32_t magic, version, count, reserved;\n"
               "  const struct TvResourceEntry* entries; };\n\n");
  for (size_t i = 0; i < table.size(); ++i) WriteBytes(out, "r" + std::to_string(i), table[i].data);
  std::fprintf(out, "\nstatic const struct TvResourceEntry entries[%zu] = {\n",
               table.empty() ? size_t(1) : table.size());
  for (size_t i = 0; i < table.size(); ++i)
    std::fprintf(out, "  {%uu, %uu, %zuu, 0, r%zu},\n", table[i].type, table[i].id,
                 table[i].data.size(), i);
  if (table.empty()) std::fprintf(out, "  {0, 0, 0, 0, 0},\n");
  std::fprintf(out, "};\n\n");
  std::fprintf(out,
               "#ifdef __cplusplus\nextern \"C\"\n#endif\n"
               "__attribute__((visibility(\"default\"), used))\n"
               "const struct TvResourceDirectory TvResourceTable = {0x53525654u, 1u, %zuu, 0, "
               "entries};\n",
               table.size());
  if (std::fclose(out) != 0) Fail("cannot write " + output);
  return 0;
}
