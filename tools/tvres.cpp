// tvres: builds a resource table, as a C++ source file, for a program or a resource module.
//
//   tvres -o table.cpp [NAME=]file.rexx ... [-i ID=icon] [-b ID=bitmap] [-d dialogs.dlg]
//                      [-r TYPE:ID=file] ...
//
// Each REXX file becomes a sub-procedure: its name is NAME, or the file's name without
// folder and extension, upper-cased either way. The table holds the count (type 65535,
// id 1), the names (id 2) and each source text followed by a zero byte (ids 3 and up, in
// the order given).
//   -i ID=file   an icon or pointer (RT_POINTER), an ICO or PNG file
//   -b ID=file   a bitmap (RT_BITMAP), a BMP or PNG file
//   -d file      a dialog template file: it is read here, so a template with a fault stops
//                the build with the line; each of its DLGTEMPLATEs becomes an RT_DIALOG
//                resource under its own id, holding the file's text (read again at load)
//   -r TYPE:ID=file  any other file, byte for byte
// Files are stored byte for byte. Compile the output with os2/include on the include path.
// Linked into a program, export its symbol TvResourceTable; built into a shared object, it
// makes a resource module for DosLoadModule (CMake: tv_add_resource_module).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "os2res.h"
#include "tv/resources.h"
#include "dlgtemplate/dlgtemplate.h"

namespace {

const char kUsage[] =
    "usage: tvres -o table.cpp [NAME=]file.rexx ... [-i ID=icon] [-b ID=bitmap]\n"
    "             [-d dialogs.dlg] [-r TYPE:ID=file] ...\n"
    "Writes a resource table as C++ source, to be linked into a program (export its\n"
    "symbol TvResourceTable) or built into a resource module NAME.so.\n"
    "  -o FILE           the C++ file to write (required)\n"
    "  [NAME=]file.rexx  a sub-procedure, named NAME or after the file, upper-cased\n"
    "  -i ID=file        an icon or pointer (ICO or PNG), id 1 to 65535\n"
    "  -b ID=file        a bitmap (BMP or PNG), id 1 to 65535\n"
    "  -d file           dialog templates, one resource per DLGTEMPLATE\n"
    "  -r TYPE:ID=file   any other file, byte for byte\n"
    "  --help            this text\n";

struct Resource {
  uint32_t type;
  uint32_t id;
  std::string data;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "tvres: %s\n", why.c_str());
  std::exit(1);
}

// A call the tool cannot make sense of: why, then how it is called.
[[noreturn]] void Misused(const std::string& why) {
  std::fprintf(stderr, "tvres: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) Fail("cannot read " + path);
  return data;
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

uint32_t ReadNumber(const std::string& s, const std::string& what, uint32_t lo, uint32_t hi) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 10)
    Fail("bad " + what + ": " + s);
  unsigned long long v = std::stoull(s);
  if (v < lo || v > hi) Fail("bad " + what + ": " + s);
  return uint32_t(v);
}

bool StartsWith(const std::string& data, const char* magic, size_t n) {
  return data.size() >= n && data.compare(0, n, magic, n) == 0;
}

bool IsPng(const std::string& d) { return StartsWith(d, "\x89PNG\r\n\x1a\n", 8); }
bool IsIco(const std::string& d) {
  return StartsWith(d, "\0\0\1\0", 4) || StartsWith(d, "\0\0\2\0", 4);  // icon, cursor
}
bool IsBmp(const std::string& d) { return StartsWith(d, "BM", 2); }

// ID=file, the id of an icon or bitmap (1 to 65535, as the old platform numbers them).
std::pair<uint32_t, std::string> IdAndFile(const std::string& arg, const char* option) {
  size_t eq = arg.find('=');
  if (eq == std::string::npos) Fail(std::string(option) + " wants ID=file, not " + arg);
  return {ReadNumber(arg.substr(0, eq), "id", 1, 65535), arg.substr(eq + 1)};
}

void WriteBytes(FILE* out, const std::string& name, const std::string& data) {
  std::fprintf(out, "const unsigned char %s[%zu] = {", name.c_str(),
               data.empty() ? size_t(1) : data.size());
  for (size_t i = 0; i < data.size(); ++i)
    std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n  " : "",
                 unsigned(static_cast<unsigned char>(data[i])));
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
    bool has_value = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-o" && has_value) {
      output = argv[++i];
    } else if (a == "-r" && has_value) {
      std::string arg = argv[++i];
      size_t colon = arg.find(':'), eq = arg.find('=');
      if (colon == std::string::npos || eq == std::string::npos || eq < colon)
        Fail("-r wants TYPE:ID=file, not " + arg);
      Resource r{ReadNumber(arg.substr(0, colon), "type", 0, 0xFFFFFFFFu),
                 ReadNumber(arg.substr(colon + 1, eq - colon - 1), "id", 0, 0xFFFFFFFFu),
                 ReadFile(arg.substr(eq + 1))};
      if (r.type == RT_SUBPROCS) Fail("type 65535 is the sub-procedure table's own");
      resources.push_back(std::move(r));
    } else if (a == "-i" && has_value) {
      auto [id, file] = IdAndFile(argv[++i], "-i");
      std::string data = ReadFile(file);
      if (!IsIco(data) && !IsPng(data)) Fail(file + " is not an ICO or PNG file");
      resources.push_back({RT_POINTER, id, std::move(data)});
    } else if (a == "-b" && has_value) {
      auto [id, file] = IdAndFile(argv[++i], "-b");
      std::string data = ReadFile(file);
      if (!IsBmp(data) && !IsPng(data)) Fail(file + " is not a BMP or PNG file");
      resources.push_back({RT_BITMAP, id, std::move(data)});
    } else if (a == "-d" && has_value) {
      std::string file = argv[++i];
      std::string text = ReadFile(file);
      std::vector<dlgtemplate::DlgTemplate> dialogs;
      std::string error;
      if (!dlgtemplate::ParseDlgTemplates(text, &dialogs, &error)) Fail(file + ": " + error);
      for (const dlgtemplate::DlgTemplate& d : dialogs) resources.push_back({RT_DIALOG, d.templateId, text + '\0'});
    } else if (!a.empty() && a[0] != '-') {
      size_t eq = a.find('=');
      if (eq == std::string::npos)
        subprocs.emplace_back(Upper(DefaultName(a)), a);
      else
        subprocs.emplace_back(Upper(a.substr(0, eq)), a.substr(eq + 1));
    } else if (a == "-o" || a == "-r" || a == "-i" || a == "-b" || a == "-d") {
      Misused(a + " wants a value");
    } else {
      Misused("unknown option " + a);
    }
  }
  if (output.empty()) Misused("no output file (-o FILE)");

  std::set<std::string> seen;
  std::string count(4, '\0'), names;
  uint32_t n = uint32_t(subprocs.size());
  for (int b = 0; b < 4; ++b) count[size_t(b)] = char((n >> (8 * b)) & 0xFF);
  std::vector<Resource> table;
  if (n) {
    table.push_back({RT_SUBPROCS, 1, count});
    table.push_back({RT_SUBPROCS, 2, ""});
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
    table.push_back({RT_SUBPROCS, id++, source + '\0'});
  }
  if (n) table[1].data = names;
  std::set<std::pair<uint32_t, uint32_t>> keys;
  for (Resource& r : resources) {
    if (!keys.insert({r.type, r.id}).second)
      Fail("resource " + std::to_string(r.type) + ":" + std::to_string(r.id) + " is given twice");
    table.push_back(std::move(r));
  }

  FILE* out = std::fopen(output.c_str(), "w");
  if (!out) Fail("cannot write " + output);
  std::fprintf(out, "// Resource table written by tvres; rebuild it rather than edit it.\n");
  std::fprintf(out, "#include \"os2res.h\"\n#include \"tv/resources.h\"\n\nnamespace {\n\n");
  // Equal contents (one dialog file holding several templates) are written once.
  std::map<std::string, size_t> blobs;
  std::vector<size_t> blob_of(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    auto [it, fresh] = blobs.emplace(table[i].data, i);
    blob_of[i] = it->second;
    if (fresh) WriteBytes(out, "r" + std::to_string(i), table[i].data);
  }
  std::fprintf(out, "\nconst TvResourceEntry entries[%zu] = {\n",
               table.empty() ? size_t(1) : table.size());
  for (size_t i = 0; i < table.size(); ++i)
    std::fprintf(out, "  {%uu, %uu, %zuu, 0, r%zu},\n", table[i].type, table[i].id,
                 table[i].data.size(), blob_of[i]);
  if (table.empty()) std::fprintf(out, "  {0, 0, 0, 0, nullptr},\n");
  std::fprintf(out, "};\n\n}  // namespace\n\n");
  std::fprintf(out,
               "extern \"C\" __attribute__((visibility(\"default\"), used))\n"
               "const TvResourceDirectory %s = {0x%Xu, %uu, %zuu, 0, entries};\n",
               kTvResourceSymbol, kTvResourceMagic, kTvResourceVersion, table.size());
  if (std::fclose(out) != 0) Fail("cannot write " + output);
  return 0;
}
