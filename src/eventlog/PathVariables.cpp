// Environment-variable references in module lists, the environment they come from, and the
// shell's file-existence test.
#include "eventlog/PathVariables.h"

#include "eventlog/TextCase.h"
#include "platform/AsciiCase.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ScopeExit.h"

namespace quillmark {

namespace {

// The text being changed, with each character's position in the text as given (-1 for
// characters put in).
struct TrackedText {
  std::u16string Text;
  std::vector<std::ptrdiff_t> Origin;

  // Where the given characters [Start, Start + Length) still stand together, or npos.
  std::size_t Find(std::size_t Start, std::size_t Length) const {
    for (std::size_t i = 0; i < Origin.size(); ++i) {
      if (Origin[i] != static_cast<std::ptrdiff_t>(Start))
        continue;
      if (i + Length > Origin.size())
        return std::u16string::npos;
      for (std::size_t k = 1; k < Length; ++k)
        if (Origin[i + k] != static_cast<std::ptrdiff_t>(Start + k))
          return std::u16string::npos;
      return i;
    }
    return std::u16string::npos;
  }

  void Replace(std::size_t At, std::size_t Length, const std::u16string &Value) {
    Text.replace(At, Length, Value);
    Origin.erase(Origin.begin() + static_cast<std::ptrdiff_t>(At),
                 Origin.begin() + static_cast<std::ptrdiff_t>(At + Length));
    Origin.insert(Origin.begin() + static_cast<std::ptrdiff_t>(At), Value.size(), -1);
  }
};

// Replaces every reference Pattern (upper case) found in Upper, the upper case of the text as
// given; true when at least one was replaced.
bool ReplaceReferences(TrackedText &Tracked, const std::u16string &Upper,
                       const std::u16string &Pattern, const std::u16string &Value) {
  bool replaced = false;
  for (std::size_t a = Upper.find(Pattern); a != std::u16string::npos;
       a = Upper.find(Pattern, a + Pattern.size())) {
    const std::size_t at = Tracked.Find(a, Pattern.size());
    if (at == std::u16string::npos)
      continue; // part of it was replaced or taken out already
    Tracked.Replace(at, Pattern.size(), Value);
    replaced = true;
  }
  return replaced;
}

// Takes out the first " (x86)", found without regard to case, when the exact form occurs.
void RemoveX86(TrackedText &Tracked) {
  if (Tracked.Text.find(u" (x86)") == std::u16string::npos)
    return;
  const std::size_t at = ascii::upperCase(Tracked.Text).find(u" (X86)");
  Tracked.Replace(at, 6, u"");
}

} // namespace

EnvironmentList ReadEnvironmentList(Platform &platform) {
  EnvironmentList list;
  // A platform bundle without an environment (as tests build them) has no variables.
  if (platform.environment == nullptr)
    return list;
  const std::u16string block = platform.environment->environmentStrings();
  std::size_t start = 0;
  while (start < block.size() && block[start] != 0) {
    std::size_t end = block.find(u'\0', start);
    if (end == std::u16string::npos)
      end = block.size();
    const std::u16string entry = block.substr(start, end - start);
    if (entry[0] != u'=')
      list.push_back(Trim(entry));
    start = end + 1;
  }
  return list;
}

std::u16string ExpandPathVariables(Platform &platform, const std::u16string &Text,
                                   const EnvironmentList *Environment) {
  // References are looked for in the upper case of the text as given; each character remembers
  // its place there, so a value put in is never searched again.
  const std::u16string U = ascii::upperCase(Text);
  TrackedText tracked{Text, {}};
  tracked.Origin.resize(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i)
    tracked.Origin[i] = static_cast<std::ptrdiff_t>(i);
  EnvironmentList read;
  if (Environment == nullptr) {
    read = ReadEnvironmentList(platform);
    Environment = &read;
  }
  // Each variable in the environment's order; the first "=" ends the name.
  for (const std::u16string &entry : *Environment) {
    const std::size_t equals = entry.find(u'=');
    const std::u16string N = entry.substr(0, equals);
    const std::u16string V = equals == std::u16string::npos ? u"" : entry.substr(equals + 1);
    if (Trim(N).empty())
      continue;
    // The percent form, every occurrence; a variable found in this form is not tried in the
    // native form. A path that names no existing file loses its first " (x86)".
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about prefixing a temporary.
    std::u16string percent(1, u'%');
    percent += ascii::upperCase(N);
    percent += u'%';
    if (U.find(percent) != std::u16string::npos) {
      if (ReplaceReferences(tracked, U, percent, V) &&
          !(platform.fileSystem != nullptr && platform.fileSystem->fileExists(tracked.Text)))
        RemoveX86(tracked);
      continue;
    }
    // The native form: a backslash and the name, every occurrence, anywhere in the text and with
    // nothing required after the name. Here the shell's test decides about " (x86)".
    std::u16string native(1, u'\\');
    native += ascii::upperCase(N);
    if (U.find(native) != std::u16string::npos) {
      if (ReplaceReferences(tracked, U, native, V) && !ShellFileExists(platform, tracked.Text))
        RemoveX86(tracked);
    }
  }
  return tracked.Text;
}

bool ShellFileExists(Platform &platform, const std::u16string &Path) {
  if (Path.empty() || platform.fileSystem == nullptr)
    return false;
  FileSystem &files = *platform.fileSystem;
  void *oldValue = nullptr;
  const bool switched = files.fsRedirectionAvailable() && files.disableFsRedirection(oldValue);
  const ScopeExit revert([&] {
    if (switched)
      files.revertFsRedirection(oldValue);
  });
  return files.shellDescribes(Path);
}

} // namespace quillmark
