/*
 * Reads and writes the game's saved game and record table as fixed-size little-endian byte images,
 * and derives facts from a saved board. Each Read loads the whole file and rejects any other size
 * before decoding, which keeps every offset in range; Write emits the same order SavedGame::Read
 * expects. Moves searches the empty cells around each ball to list every reachable target.
 */
#include "tests/e2e/game_files.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the value least significant byte first, so the result does not depend on host byte order;
// the caller keeps offset + 3 inside `bytes`.
uint32_t U32At(const std::vector<unsigned char>& bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void PutU32(std::vector<unsigned char>* bytes, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes->push_back(static_cast<unsigned char>(value >> (8 * k)));
}

}  // namespace

int SavedGame::Balls() const {
  int n = 0;
  for (const auto& column : board)
    for (int32_t cell : column) n += cell != 0;
  return n;
}

// A breadth-first search from each ball over empty cells, in four directions; each cell is
// recorded on first reach, so targets come nearest first and never twice for one ball.
std::vector<BoardMove> SavedGame::Moves() const {
  std::vector<BoardMove> moves;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      if (board[i][j] == 0) continue;
      bool seen[9][9] = {};
      std::deque<std::pair<int, int>> open{{i, j}};
      seen[i][j] = true;
      while (!open.empty()) {
        const auto [ci, cj] = open.front();
        open.pop_front();
        for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int ni = ci + di, nj = cj + dj;
          // The ball's own cell is marked seen before the search, so it is never its own target.
          if (ni < 0 || ni > 8 || nj < 0 || nj > 8 || seen[ni][nj] || board[ni][nj] != 0) continue;
          seen[ni][nj] = true;
          open.push_back({ni, nj});
          moves.push_back(BoardMove{i, j, ni, nj});
        }
      }
    }
  return moves;
}

bool SavedGame::Read(const std::string& path, SavedGame* game) {
  const std::vector<unsigned char> bytes = ReadAll(path);
  // 340 bytes = 81 cells × 4 + 3 previews × 4 + 4 for the score, so the last read, at 336, ends at
  // byte 339.
  if (bytes.size() != 340) return false;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) game->board[i][j] = static_cast<int32_t>(U32At(bytes, 36 * i + 4 * j));
  for (int k = 0; k < 3; ++k) game->next[k] = static_cast<int32_t>(U32At(bytes, 324 + 4 * k));
  game->score = static_cast<int32_t>(U32At(bytes, 336));
  return true;
}

bool SavedGame::Write(const std::string& path) const {
  std::vector<unsigned char> bytes;
  for (const auto& column : board)
    for (int32_t cell : column) PutU32(&bytes, static_cast<uint32_t>(cell));
  for (int32_t colour : next) PutU32(&bytes, static_cast<uint32_t>(colour));
  PutU32(&bytes, static_cast<uint32_t>(score));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // True when the stream shows no error after the write.
  return static_cast<bool>(out);
}

bool RecordsTable::Read(const std::string& path, RecordsTable* table) {
  const std::vector<unsigned char> bytes = ReadAll(path);
  if (bytes.size() != 128) return false;
  for (int r = 0; r < 8; ++r) {
    const char* name = reinterpret_cast<const char*>(&bytes[16 * r]);
    size_t length = 0;
    while (length < 12 && name[length]) ++length;
    table->rows[r].name.assign(name, length);
    table->rows[r].squaredScore = U32At(bytes, 16 * r + 12);
  }
  return true;
}

int32_t RunFreeColour(int i, int j) {
  // Steps along a row, a column and the diagonals change the value by 1, 3, 4 and 2
  // (mod 7); none of their multiples up to four is a multiple of seven.
  return (i + 3 * j) % 7 + 1;
}
