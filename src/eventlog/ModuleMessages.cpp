// Module lists cut into paths, messages fetched from one module, and placeholders filled in.
#include "eventlog/ModuleMessages.h"

#include "eventlog/TextCase.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/MessageModules.h"

#include <algorithm>

namespace quillmark {

namespace {

// The message buffer first offered, in characters; a longer message is fetched again with a
// buffer that fits, up to the most a formatted message can hold.
constexpr std::uint32_t kMessageBufferChars = 4096;
constexpr std::uint32_t kLargestMessageChars = 1u << 20;

// Frees a loaded module whatever happens.
class LoadedModule {
public:
  LoadedModule(MessageModules &Modules, ModuleHandle Handle) : modules_(Modules), handle_(Handle) {}
  ~LoadedModule() {
    if (handle_ != kNoModule)
      modules_.freeLibrary(handle_);
  }
  LoadedModule(const LoadedModule &) = delete;
  LoadedModule &operator=(const LoadedModule &) = delete;
  ModuleHandle Handle() const { return handle_; }

private:
  MessageModules &modules_;
  ModuleHandle handle_;
};

} // namespace

std::vector<std::u16string> SplitAtDelimiter(const std::u16string &Text,
                                             const std::u16string &Delimiter) {
  std::vector<std::u16string> items;
  if (Delimiter.empty()) {
    items.push_back(Text);
    return items;
  }
  std::size_t start = 0;
  for (std::size_t at = Text.find(Delimiter); at != std::u16string::npos;
       at = Text.find(Delimiter, start)) {
    items.push_back(Text.substr(start, at - start));
    start = at + Delimiter.size();
  }
  items.push_back(Text.substr(start));
  return items;
}

std::vector<std::u16string> CutModuleList(const std::u16string &List) {
  std::vector<std::u16string> items;
  const std::size_t n = List.size();
  std::size_t i = 0;
  while (i < n) {
    std::u16string item;
    if (List[i] == u'"') {
      // A quoted item ends at the next quote that is not doubled.
      for (++i; i < n; ++i) {
        if (List[i] == u'"') {
          if (i + 1 < n && List[i + 1] == u'"') {
            item.push_back(u'"');
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item.push_back(List[i]);
        }
      }
    } else {
      const std::size_t end = std::min(List.find(u';', i), n);
      item = List.substr(i, end - i);
      i = end;
    }
    items.push_back(std::move(item));
    if (i < n && List[i] == u';') {
      ++i;
      if (i == n)
        items.emplace_back(); // a ";" at the very end adds one empty item
    }
  }
  return items;
}

std::u16string FormatModuleMessage(Platform &platform, const std::u16string &ModuleFile,
                                   std::uint32_t MessageID, bool *Unavailable) {
  std::u16string result;
  if (Unavailable != nullptr)
    *Unavailable = true;
  // Only an existing file is loaded, and only as data.
  if (platform.fileSystem == nullptr || platform.messageModules == nullptr ||
      !platform.fileSystem->fileExists(ModuleFile))
    return result;
  MessageModules &modules = *platform.messageModules;
  std::uint32_t error = 0;
  const LoadedModule module(modules, modules.loadAsDataFile(ModuleFile, error));
  if (module.Handle() == kNoModule)
    return result;
  if (Unavailable != nullptr)
    *Unavailable = false;
  // The module's table, then the system's; inserts stay as they are. A message too long for
  // the buffer is fetched again with a larger one.
  constexpr std::uint32_t flags = kFormatMessageFromHModule | kFormatMessageFromSystem |
                                  kFormatMessageIgnoreInserts | kFormatMessageArgumentArray;
  std::u16string buffer;
  std::uint32_t count = 0;
  for (std::uint32_t size = kMessageBufferChars; size <= kLargestMessageChars; size *= 4) {
    buffer.assign(size, u'\0');
    count = modules.formatMessage(flags, module.Handle(), MessageID, kLangUserDefault,
                                  buffer.data(), size, error);
    if (count > 0 || error != kErrorInsufficientBuffer)
      break;
  }
  if (count > 0) {
    buffer.resize(count);
    result = Trim(buffer);
  }
  // The module is freed when it goes out of scope.
  return result;
}

void FoldDoubleBreaks(std::u16string &Text) {
  // Left to right, without overlap, in one pass; in place, as the text only shrinks.
  const std::size_t n = Text.size();
  std::size_t write = 0;
  for (std::size_t read = 0; read < n;) {
    if (read + 3 < n && Text[read] == u'\r' && Text[read + 1] == u'\n' && Text[read + 2] == u'\r' &&
        Text[read + 3] == u'\n') {
      Text[write++] = u'\r';
      Text[write++] = u'\n';
      read += 4;
    } else {
      Text[write++] = Text[read++];
    }
  }
  Text.resize(write);
}

MessageTemplate::MessageTemplate(std::u16string message) : Text(std::move(message)) {
  // The pieces the placeholder pass of SubstituteInserts would find, in its order.
  const std::size_t n = Text.size();
  std::size_t literal = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t p = Text.find(u'%', i);
    if (p == std::u16string::npos)
      break;
    if (p + 1 >= n || Text[p + 1] < u'1' || Text[p + 1] > u'9') {
      i = p + 1;
      continue;
    }
    std::size_t number = Text[p + 1] - u'0';
    std::size_t end = p + 2;
    if (end < n && Text[end] >= u'0' && Text[end] <= u'9') {
      number = number * 10 + (Text[end] - u'0');
      ++end;
    }
    std::size_t suffixEnd = end;
    if (end < n && Text[end] == u'!') {
      const std::size_t close = Text.find(u'!', end + 1);
      if (close != std::u16string::npos)
        suffixEnd = close + 1;
    }
    // A suffix kept in place is read again by the pass, so one holding a percent sign is left
    // to it.
    if (Text.find(u'%', end) < suffixEnd)
      Simple = false;
    Pieces.push_back({literal, p - literal, 0, 0});
    Pieces.push_back({p, end - p, number, suffixEnd - end});
    literal = suffixEnd;
    i = suffixEnd;
  }
  Pieces.push_back({literal, n - literal, 0, 0});
}

namespace {

// A text built piece by piece that stops growing at kMaxDescriptionUnits.
class CappedText {
public:
  explicit CappedText(std::size_t room) { text_.reserve(std::min(room, kMaxDescriptionUnits)); }
  void append(std::u16string_view piece) {
    const std::size_t left = kMaxDescriptionUnits - text_.size();
    if (piece.size() > left) {
      piece = piece.substr(0, left);
      cut_ = true;
    }
    text_.append(piece);
  }
  void push_back(char16_t c) { append(std::u16string_view(&c, 1)); }
  std::u16string finish() {
    FoldDoubleBreaks(text_);
    if (cut_)
      text_.append(kDescriptionCutMarker);
    return std::move(text_);
  }

private:
  std::u16string text_;
  bool cut_ = false;
};

} // namespace

std::u16string FillTemplate(const MessageTemplate &Template,
                            const std::vector<std::u16string_view> &InsertStrings) {
  if (!Template.Simple || Template.Text.empty())
    return SubstituteInserts(Template.Text, InsertStrings);
  std::size_t room = Template.Text.size();
  for (const std::u16string_view text : InsertStrings)
    room += text.size();
  CappedText filled(room);
  const std::u16string_view text = Template.Text;
  for (const MessageTemplate::Piece &piece : Template.Pieces) {
    if (piece.Number == 0)
      filled.append(text.substr(piece.Start, piece.Length));
    else if (piece.Number <= InsertStrings.size())
      filled.append(InsertStrings[piece.Number - 1]);
    else
      filled.append(text.substr(piece.Start, piece.Length + piece.SuffixLength));
  }
  return filled.finish();
}

std::u16string SubstituteInserts(const std::u16string &Message,
                                 const std::vector<std::u16string_view> &InsertStrings) {
  // Without a message the insert text itself, untrimmed.
  if (Message.empty()) {
    std::u16string insertText;
    for (std::size_t i = 0; i < InsertStrings.size(); ++i) {
      if (i > 0)
        insertText.push_back(u'\r');
      insertText += InsertStrings[i];
    }
    return insertText;
  }
  // One pass: a percent sign and one or two digits, not starting with 0. Text put in is not
  // searched again.
  std::size_t room = Message.size();
  for (const std::u16string_view text : InsertStrings)
    room += text.size();
  CappedText filled(room);
  const std::u16string_view message = Message;
  const std::size_t n = Message.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t p = Message.find(u'%', i);
    if (p == std::u16string::npos) {
      filled.append(message.substr(i));
      break;
    }
    filled.append(message.substr(i, p - i));
    if (p + 1 >= n || Message[p + 1] < u'1' || Message[p + 1] > u'9') {
      filled.push_back(u'%');
      i = p + 1;
      continue;
    }
    std::size_t number = Message[p + 1] - u'0';
    std::size_t end = p + 2;
    if (end < n && Message[end] >= u'0' && Message[end] <= u'9') {
      number = number * 10 + (Message[end] - u'0');
      ++end;
    }
    if (number > InsertStrings.size()) {
      filled.append(message.substr(p, end - p));
      i = end;
      continue;
    }
    filled.append(InsertStrings[number - 1]);
    if (end < n && Message[end] == u'!') {
      const std::size_t close = Message.find(u'!', end + 1);
      if (close != std::u16string::npos)
        end = close + 1;
    }
    i = end;
  }
  // Every CR LF CR LF folded, then the marker when the text was cut.
  return filled.finish();
}

} // namespace quillmark
