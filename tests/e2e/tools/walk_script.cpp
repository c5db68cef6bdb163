/*
 * Turns action arguments into queues of steps kept by caption, and hands out one answer for each
 * window met. Add cuts the argument in two and sends the step part through ParseSteps and
 * ParseStep, which look the words up in kWords; DescribeSteps reads the same table the other way.
 * One malformed step rejects the whole argument, so the queues hold only complete answers.
 */
#include "walk_script.h"

#include <algorithm>

namespace fw_walk {

namespace {

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    // On the last part end is npos, and substr cuts the oversized length to what is left. Empty
    // parts are kept, so "ok+" yields "ok" and "", and the empty one is then refused as a step.
    parts.push_back(text.substr(start, end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

struct Word {
  const wchar_t* name;
  StepKind kind;
  int fixedValue;    // used when the word takes no argument
  bool takesNumber;  // "word:N"
};

// The order matters to DescribeSteps, which takes the first match: ok and cancel must stand before
// click, or a click on control 1 would read "click:1".
constexpr Word kWords[] = {
    {L"ok", StepKind::Click, 1, false},       {L"cancel", StepKind::Click, 2, false},
    {L"click", StepKind::Click, 0, true},     {L"check", StepKind::Check, 0, true},
    {L"uncheck", StepKind::Uncheck, 0, true}, {L"select", StepKind::Select, 0, true},
    {L"enter", StepKind::Enter, 0, false},    {L"escape", StepKind::Escape, 0, false},
    {L"close", StepKind::Close, 0, false},    {L"none", StepKind::None, 0, false},
};

std::optional<Step> ParseStep(const std::wstring& text) {
  const size_t colon = text.find(L':');
  const std::wstring name = text.substr(0, colon);
  for (const Word& word : kWords) {
    if (name != word.name) continue;
    // A number after a word that takes none is malformed, as in "ok:1".
    if (!word.takesNumber)
      return colon == std::wstring::npos ? std::optional<Step>(Step{word.kind, word.fixedValue}) : std::nullopt;
    if (colon == std::wstring::npos) return std::nullopt;
    auto number = ParseCount(text.substr(colon + 1));
    if (!number) return std::nullopt;
    return Step{word.kind, *number};
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ParseCount(const std::wstring& text) {
  // Nine digits give at most 999999999, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

std::optional<std::vector<Step>> ParseSteps(const std::wstring& text) {
  std::vector<Step> steps;
  for (const std::wstring& part : Split(text, L'+')) {
    auto step = ParseStep(part);
    if (!step) return std::nullopt;
    steps.push_back(*step);
  }
  return steps;
}

std::wstring DescribeSteps(const std::vector<Step>& steps) {
  std::wstring text;
  for (const Step& step : steps) {
    if (!text.empty()) text += L'+';
    for (const Word& word : kWords)
      if (word.kind == step.kind && (word.takesNumber || word.fixedValue == step.value)) {
        text += word.name;
        if (word.takesNumber) text += L':' + std::to_wstring(step.value);
        break;
      }
  }
  return text;
}

bool WalkScript::Add(const std::wstring& argument) {
  const size_t equals = argument.rfind(L'=');
  if (equals == std::wstring::npos) return false;
  auto steps = ParseSteps(argument.substr(equals + 1));
  if (!steps) return false;
  // Reached only with parsed steps, so a stored queue has at least one answer; NextFor relies on
  // that when it subtracts 1 from the size.
  byCaption_[argument.substr(0, equals)].answers.push_back(std::move(*steps));
  return true;
}

std::vector<Step> WalkScript::NextFor(const std::wstring& caption) {
  auto found = byCaption_.find(caption);
  if (found == byCaption_.end()) return {Step{StepKind::Click, 1}};
  Queue& queue = found->second;
  // With two answers, successive calls use index 0, 1, 1 and so on.
  const size_t index = std::min(queue.used, queue.answers.size() - 1);
  ++queue.used;
  return queue.answers[index];
}

std::wstring SanitiseForFileName(const std::wstring& caption) {
  constexpr size_t kMaxLength = 60;
  std::wstring name;
  for (wchar_t c : caption) {
    const bool safe =
        (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
    if (safe)
      name += c;
    else if (!name.empty() && name.back() != L'_')
      name += L'_';
    // Each character adds at most one, so the name stops at exactly 60 before trailing underscores
    // go.
    if (name.size() >= kMaxLength) break;
  }
  while (!name.empty() && name.back() == L'_') name.pop_back();
  return name.empty() ? L"untitled" : name;
}

}  // namespace fw_walk
