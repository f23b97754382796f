// A small package for the tests only: it puts the frame's variable helpers and readings in
// reach of a REXX script, so the round trip through Regina's variable pool can be checked.
#include <string>

#include "frame.h"

// TvProbeSet(name, value): SetVariable.
TV_FUNCTION(TvProbeSet) {
  if (!call.CountIs(2) || !call.Present(0)) return tv::kIncorrectCall;
  call.SetUnsigned(uint32_t(tv::SetVariable(call.Copy(0), call.Bytes(1))));
  return tv::kHandled;
}

// TvProbeFetch(name): FetchVariable; the value whole, zero bytes included.
TV_FUNCTION(TvProbeFetch) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::Value v;
  tv::FetchVariable(call.Copy(0), &v);
  call.Set(v.text());
  return tv::kHandled;
}

// TvProbeItem(stem, index, value): SetVariableF("%s%u") then FetchVariableF back.
TV_FUNCTION(TvProbeItem) {
  if (!call.CountIs(3) || !call.AllPresent(3)) return tv::kIncorrectCall;
  uint32_t i = tv::ReadDecimal(call.Text(1));
  tv::SetVariableF("%s%u", call.View(2), call.Text(0), i);
  tv::Value v;
  tv::FetchVariableF("%s%u", &v, call.Text(0), i);
  call.Set(v.text());
  return tv::kHandled;
}

// TvProbeScan(stem): scans all variables, then writes stem.0 and stem.i as "NAME=VALUE"
// through the batched writer, after the scan as the rule requires.
TV_FUNCTION(TvProbeScan) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::vector<std::string> found;
  tv::VariableScan scan;
  while (scan.Next()) {
    std::string entry(scan.Name());
    entry += '=';
    entry += scan.ValueView();
    found.push_back(std::move(entry));
  }
  std::string stem = call.Copy(0);
  tv::VariableWriter out(3);  // a small batch, so several chains are sent
  for (size_t i = 0; i < found.size(); ++i) out.SetItem(stem, uint32_t(i + 1), found[i]);
  out.Set(stem + "0", std::to_string(found.size()));
  out.Flush();
  return tv::kHandled;
}

// TvProbeFetchItems(stem, n): FetchItems in chains of 2, answered joined by '|'.
TV_FUNCTION(TvProbeFetchItems) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  auto values = tv::FetchItems(call.View(0), 1, tv::ReadDecimal(call.Text(1)), 2);
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) joined += '|';
    joined += values[i].view();
  }
  call.Set(joined);
  return tv::kHandled;
}

// TvProbeResult(n): a result of n bytes, to cross the interpreter buffer's size.
TV_FUNCTION(TvProbeResult) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  call.Set("first, replaced below");
  call.Set(std::string(tv::ReadDecimal(call.Text(0)), 'x'));
  return tv::kHandled;
}

// TvProbeHwnd(text): HwndFromArg, answered as unsigned decimal.
TV_FUNCTION(TvProbeHwnd) {
  if (!call.CountIs(1)) return tv::kIncorrectCall;
  call.SetUnsigned(tv::HwndFromArg(call.Text(0)));
  return tv::kHandled;
}

// TvProbeNothing(...): does nothing; the cost of calling a package function, for benchmarks.
TV_FUNCTION(TvProbeNothing) {
  (void)call;
  return tv::kHandled;
}
