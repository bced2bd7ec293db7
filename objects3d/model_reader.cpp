// The line reader and tokenizer over a 3D Studio ASC text export: one line at a time (CR LF
// ends a line), colon, equals sign and double quote count as blanks, up to 30 tokens of at most
// 20 characters each, and a keyword search that takes the integer after the keyword.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::uint8_t kStatusOpen = 1;
constexpr std::uint8_t kStatusFailed = 255;
constexpr std::size_t kTokenChars = kReaderScratchBytes - 1;  // a longer token is cut

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_separator(char c) {
  return c == ':' || c == '=' || c == '"';
}

// Decimal text as the runtime's 16-bit atoi reads it: blanks, a sign, digits up to the first
// other character; the value wraps to 16 bits.
std::int16_t parse_int(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void clamp_position(ModelReader* reader, long position) {
  if (position < 0) position = 0;
  reader->position = static_cast<unsigned long>(position) > UINT32_MAX
                         ? UINT32_MAX
                         : static_cast<std::uint32_t>(position);
}

// Splits the current line into the slots. Slots past the line's tokens keep what earlier lines
// left in them. A 31st and later token of one line is dropped: the line keeps 30 tokens.
void split_line(ModelReader* reader) {
  const char* line = reader->line.data();
  std::size_t at = 0;
  do {
    reader->scratch_position = 0;
    while (line[at] != '\0' && !is_blank(line[at])) {
      if (reader->scratch_position < kTokenChars) {
        reader->token_scratch[reader->scratch_position++] = line[at];
      }
      ++at;
    }
    reader->token_scratch[reader->scratch_position] = '\0';
    if (reader->token_count < kReaderTokenSlots) {
      std::memcpy(reader->slots[reader->token_count].data(), reader->token_scratch,
                  reader->scratch_position + 1u);
      ++reader->token_count;
    }
    while (is_blank(line[at])) ++at;
  } while (line[at] != '\0');
  reader->read_position = static_cast<std::uint8_t>(at);
}

}  // namespace

// When the name copy or the token scratch cannot be had, the reader stays closed (status 255,
// as for a file that cannot be opened) after a message, so every caller sees a failed open.
ModelReader* open_model_reader(ModelReader* record, const char* name) {
  ModelReader* reader = record;
  if (reader == nullptr) {
    reader = new (std::nothrow) ModelReader;
    if (reader == nullptr) return nullptr;
    reader->from_heap = true;
  } else {
    *reader = ModelReader{};
  }
  const std::size_t name_bytes = std::strlen(name) + 1;
  reader->file_name = new (std::nothrow) char[name_bytes];
  reader->token_scratch = new (std::nothrow) char[kReaderScratchBytes];
  if (reader->file_name == nullptr || reader->token_scratch == nullptr) {
    std::printf("No hay memoria para abrir %s\n", name);
    reader->status = kStatusFailed;
    return reader;
  }
  std::memcpy(reader->file_name, name, name_bytes);
  reader->token_scratch[0] = '\0';
  reader->file = std::fopen(name, "rb");
  reader->status = kStatusOpen;
  if (reader->file == nullptr) {
    std::printf("No encuentro %s\n", name);
    reader->status = kStatusFailed;
    return reader;
  }
  const long here = std::ftell(reader->file);
  std::fseek(reader->file, 0, SEEK_END);
  // long is 32 bits on some targets: compare in 64 bits.
  const std::int64_t end = std::ftell(reader->file);
  std::fseek(reader->file, here, SEEK_SET);
  reader->file_size =
      end < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(end, UINT32_MAX));
  std::rewind(reader->file);
  return reader;
}

void close_model_reader(ModelReader* reader, std::uint16_t flags) {
  if (reader == nullptr) return;
  if (reader->file != nullptr) std::fclose(reader->file);
  reader->file = nullptr;
  delete[] reader->file_name;
  reader->file_name = nullptr;
  delete[] reader->token_scratch;
  reader->token_scratch = nullptr;
  if ((flags & 1u) != 0 && reader->from_heap) delete reader;
}

// At the end of the file nothing more is read: the result is 0 and the line is emptied, so no
// keyword search finds anything left over from the previous line.
std::int16_t read_line_tokens(ModelReader* reader) {
  if (reader == nullptr || reader->file == nullptr) return 0;
  char* line = reader->line.data();
  for (;;) {
    reader->token_count = 0;
    reader->read_position = 0;
    reader->scratch_position = 0;
    if (std::fgets(line, kReaderLineBytes, reader->file) == nullptr) {
      line[0] = '\0';
      reader->last_token = 0;
      return 0;
    }
    // Drop the CR LF; the part of a line cut at the limit loses two characters the same way.
    const std::size_t length = std::strlen(line);
    if (length >= 2) line[length - 2] = '\0';
    clamp_position(reader, std::ftell(reader->file));
    if (reader->position > reader->file_size) {
      reader->last_token = 0;
      return 0;
    }
    if (line[0] != '\0' || std::feof(reader->file) != 0) break;
  }
  for (char* c = line; *c != '\0'; ++c) {
    if (is_separator(*c)) *c = ' ';
  }
  split_line(reader);
  reader->last_token = static_cast<std::int8_t>(reader->token_count - 1);
  return reader->last_token;
}

// The keyword must have a token after it: the last token of a line is never a match.
bool find_keyword(ModelReader* reader, const char* keyword) {
  for (int k = 0; k < reader->last_token; ++k) {
    reader->scan_position = static_cast<std::uint8_t>(k);
    if (std::strcmp(reader->slots[k].data(), keyword) == 0) {
      reader->keyword_value = parse_int(reader->slots[k + 1].data());
      return true;
    }
  }
  return false;
}

std::uint16_t count_keyword_lines(ModelReader* reader, const char* keyword) {
  std::uint16_t count = 0;
  while (read_line_tokens(reader) != 0) {
    if (find_keyword(reader, keyword)) ++count;
  }
  rewind_reader(reader);
  reader->keyword_line_count = count;
  return count;
}

std::int16_t keyword_value(const ModelReader* reader) {
  return reader->keyword_value;
}

std::int16_t token_value(const ModelReader* reader, std::uint8_t slot) {
  return slot < kReaderTokenSlots ? parse_int(reader->slots[slot].data()) : std::int16_t{0};
}

const char* token_text(const ModelReader* reader, std::uint8_t slot) {
  return slot < kReaderTokenSlots ? reader->slots[slot].data() : "";
}

std::int16_t reader_status(const ModelReader* reader) {
  return static_cast<std::int8_t>(reader->status);
}

std::uint32_t reader_position(const ModelReader* reader) {
  return reader->position;
}

void rewind_reader(ModelReader* reader) {
  if (reader->file != nullptr) std::rewind(reader->file);
}

void seek_reader(ModelReader* reader, std::int32_t position) {
  if (reader->file != nullptr) std::fseek(reader->file, position, SEEK_SET);
}

}  // namespace glimbor
