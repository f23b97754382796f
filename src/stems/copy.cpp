// Functions over all the caller's variables at once. Both scan the pool to its end first and
// set variables only afterwards, so a scan never sees what the function writes.
#include <string>
#include <vector>

#include "frame.h"

namespace {

// A stem's own name ("B.") as opposed to one of its items ("B.1"): setting it gives the
// stem a default value and drops every item it had.
bool IsStemName(std::string_view name) {
  size_t dot = name.find('.');
  return dot != std::string_view::npos && dot + 1 == name.size();
}

// The interpreter takes a direct name only when its tail is made of symbol characters, but
// an item's tail can be any text (A.x y). Such an item is set the way a REXX clause sets it:
// a variable that is free in the pool holds the tail, "STEM.<that variable>" is set as a
// symbol, and the variable is dropped again.
bool IsFree(std::string& name) {
  SHVBLOCK b{};
  b.shvcode = RXSHV_FETCH;
  b.shvname.strptr = name.data();
  b.shvname.strlength = b.shvnamelen = name.size();
  RexxVariablePool(&b);
  tv::Value v;
  v.Adopt(b.shvvalue);
  return (b.shvret & RXSHV_NEWV) != 0;
}

void SetThroughHelper(std::vector<tv::VariableWriter::Refused> refused) {
  if (refused.empty()) return;
  std::string helper = "TVTAIL";
  for (unsigned n = 0; !IsFree(helper); ++n) helper = "TVTAIL" + std::to_string(n);
  for (const auto& r : refused) {
    size_t dot = r.name.find('.');
    if (dot == std::string::npos) continue;  // a simple name: no symbol can spell it
    SHVBLOCK tail{};
    tail.shvcode = RXSHV_SET;
    tail.shvname.strptr = helper.data();
    tail.shvname.strlength = tail.shvnamelen = helper.size();
    tail.shvvalue.strptr = const_cast<char*>(r.name.data() + dot + 1);
    tail.shvvalue.strlength = tail.shvvaluelen = r.name.size() - dot - 1;
    RexxVariablePool(&tail);
    tv::SetVariable(r.name.substr(0, dot + 1) + helper, r.value);
  }
  SHVBLOCK drop{};
  drop.shvcode = RXSHV_DROPV;
  drop.shvname.strptr = helper.data();
  drop.shvname.strlength = drop.shvnamelen = helper.size();
  RexxVariablePool(&drop);
}

}  // namespace

// call RxStemCopy from, to: every variable whose name begins with `from` (case does not
// matter) is copied to the name that has `to` in place of that beginning: 'A.' to 'B.'
// copies A.1 to B.1 and the stem's default value A. to B.; 'A' to 'Z' copies A, ABC and A.1
// to Z, ZBC and Z.1.
//
// The new names are set as they are, not read as symbols: an item keeps exactly its own
// tail even when that tail came from data (A.bob, A.x y) or matches the name of a variable.
// Stem defaults are set before all items, since setting a stem drops its items; the pool's
// scan gives a stem's name after its items, so in scan order the copy would wipe itself.
TV_FUNCTION(RxStemCopy) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  // Names in the pool are upper case in their stem part; the prefix is compared without
  // regard to case, and the rest of each name is kept as it is.
  // Whole, zero bytes included: cut at one, a prefix would name other variables.
  std::string from = tv::UpperCopy(call.Bytes(0));
  std::string to = tv::UpperCopy(call.Bytes(1));

  struct Found {
    std::string name;
    tv::Value value;
  };
  std::vector<Found> stems, items;
  tv::VariableScan scan;
  while (scan.Next()) {
    std::string_view name = scan.Name();
    if (!tv::StartsWithNoCase(name, from)) continue;  // the scan releases it at the next step
    std::string target;
    target.reserve(to.size() + name.size() - from.size());
    target.append(to);
    target.append(name.substr(from.size()));
    (IsStemName(target) ? stems : items).push_back(Found{std::move(target), scan.TakeValue()});
  }
  tv::VariableWriter out(4096, tv::VariableWriter::kDirect);
  out.KeepRefused();
  out.FetchBetweenSets();
  for (auto* list : {&stems, &items})
    for (Found& f : *list) out.Set(std::move(f.name), std::move(f.value));
  out.Flush();
  SetThroughHelper(out.TakeRefused());
  return tv::kHandled;
}

// call RxVarDump stem: stem.0 gets the number of the caller's variables, stem.i.NAME and
// stem.i.VALUE the name and value of each, in the pool's order. Every variable is listed,
// however many there are.
TV_FUNCTION(RxVarDump) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::vector<tv::Value> names, values;
  tv::VariableScan scan;
  while (scan.Next()) {
    names.push_back(scan.TakeName());
    values.push_back(scan.TakeValue());
  }
  // Whole, zero bytes included: the pool refuses such a name rather than set another stem.
  std::string stem = tv::UpperCopy(call.Bytes(0));
  tv::VariableWriter out;
  out.FetchBetweenSets();
  out.Set(stem + "0", std::to_string(names.size()));
  std::string name;
  for (size_t i = 0; i < names.size(); ++i) {
    name.assign(stem);
    name.append(std::to_string(i + 1));
    size_t base = name.size();
    name.append(".NAME");
    out.Set(name, std::move(names[i]));
    name.resize(base);
    name.append(".VALUE");
    out.Set(name, std::move(values[i]));
  }
  out.Flush();
  return tv::kHandled;
}
