// One soak session: a first run of the real game in a fresh folder, played through real X
// input with a random mix of what players do: moves in every move style (the first in the
// first run's own), take-backs, saves and loads, runs completed, a full board to the
// records, new games, songs and switches changed in the options. The session looks out
// for the game's end above all: it prints one line that tools/soak.sh reads,
//   SOAK folder=<kept folder> started=<yes|no> moves=<moves made> misses=<actions astray>
//        ending=<exitscreen|terminate|display> end=<exit:<code>|signal:<number>|hung>
// the ending being how the run was brought to an end and the end how the game ended. A
// miss (a ball that did not hop, a board not seen) is the harness losing its way on a
// busy machine, not a fault.
// VANTOREL_SOAK_SEED picks the session's choices, VANTOREL_SOAK_ACTIONS how many.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/options_layout.h"
#include "tests/e2e/end_to_end_test.h"

namespace {

using options_layout::GridRect;

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

}  // namespace

class SoakSession : public EndToEndTest {
 protected:
  // A miss leaves no pictures among the scenarios' artifacts: the soak keeps its folders.
  void TearDown() override {}

  // A random number in 0 .. n - 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

  // The ball at `from` clicked, then the cell `to`, and the frames until the ball stands
  // there. The hop in between is not looked for: a game under valgrind draws a frame too
  // seldom to show it.
  void Play(const BoardMove& move, int colour) {
    game.ClickAt(game.View().PlateCentre(move.fromI, move.fromJ));
    game.ClickAt(game.View().PlateCentre(move.toI, move.toJ));
    ParkCursor();
    int seen = 0;
    const bool arrived = game.ForFrames(game.FramesIn(15000), [&](const ScreenImage& s) {
      seen = BallAt(s, move.toI, move.toJ) == colour ? seen + 1 : 0;
      return seen >= 2;
    });
    if (!arrived) {
      ADD_FAILURE() << "the ball at (" << move.fromI << "," << move.fromJ << ") did not reach (" << move.toI << ","
                    << move.toJ << ")";
      return;
    }
    ++m_moves;
    // The drop or the run's removal that follows.
    game.ForFrames(game.FramesIn(2000), [](const ScreenImage&) { return false; });
  }

  void RandomMove() {
    const SavedGame board = SaveThroughMenu();
    const std::vector<BoardMove> moves = board.Moves();
    if (moves.empty()) return;
    const BoardMove move = moves[static_cast<size_t>(Pick(static_cast<int>(moves.size())))];
    Play(move, board.board[move.fromI][move.fromJ]);
  }

  // A board laid on disk and loaded from the menu.
  bool Load(const SavedGame& crafted) {
    if (!crafted.Write(game.PathOf("Vantorel.sav"))) return false;
    ChooseMenuItem(2);
    return game.WaitFor([&](const ScreenImage& s) { return ShowsBoard(s, crafted); }, 10000);
  }

  // Four balls of one colour in a row, a column or a diagonal, and a fifth two cells off
  // the gap that completes them.
  void CompleteARun() {
    SavedGame crafted;
    const int colour = 1 + Pick(6), line = Pick(9), shape = Pick(3);
    auto cell = [&](int along, int across) -> int32_t& {
      if (shape == 0) return crafted.board[along][across];
      if (shape == 1) return crafted.board[across][along];
      return crafted.board[along][along];  // the diagonal ignores `across`
    };
    for (int k = 1; k <= 4; ++k) cell(k, line) = colour;
    BoardMove move;
    if (shape == 2) {
      crafted.board[5][7] = colour;
      move = BoardMove{5, 7, 5, 5};
    } else {
      const int from = line < 7 ? line + 2 : line - 2;
      cell(5, from) = colour;
      move = shape == 0 ? BoardMove{5, from, 5, line} : BoardMove{from, 5, line, 5};
    }
    for (int k = 0; k < 3; ++k) crafted.next[k] = 1 + Pick(7);
    crafted.score = Pick(500);
    if (Load(crafted)) Play(move, colour);
  }

  // A board one move from full, with a score that enters the records; the name typed.
  void FillTheBoard() {
    SavedGame crafted;
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) crafted.board[i][j] = RunFreeColour(i, j);
    crafted.board[3][0] = crafted.board[4][0] = 0;
    crafted.next[0] = crafted.next[1] = crafted.next[2] = 7;
    crafted.score = 1000 + Pick(8000);
    if (!Load(crafted)) return;
    Play(BoardMove{4, 1, 4, 0}, crafted.board[4][1]);
    game.WaitFor([](const ScreenImage&) { return false; }, 3000);
    for (unsigned long key : {XK_s, XK_o, XK_a, XK_k}) game.Press(key);
    game.Press(XK_Return);
    game.Press(XK_Return);
  }

  void Click(const GridRect& r) { game.ClickAt(OptionsGrid(r.x + r.w / 2, r.y + r.h / 2)); }

  // The options screen: the move style, and something else now and then.
  void Options(int style) {
    using namespace options_layout;
    ChooseMenuItem(3);
    Click(StylePlace(style));
    switch (Pick(6)) {
      case 0:  // a song of its own, or songs at random
        Click(kSoundPlaces[SOUND_TRACKS + Pick(kTracks + 1)]);
        break;
      case 1:  // a volume, by a click on its slider
        Click(kSoundPlaces[SOUND_TRACKS + kTracks + 1 + Pick(2)]);
        break;
      case 2:
        Click(kVideoPlaces[Pick(2) == 0 ? VIDEO_HIRES : VIDEO_ENVIRON]);
        break;
      case 3:
        Click(Place(kGame, Pick(2) == 0 ? GAME_PLATE_SWITCH : GAME_FLOORS + Pick(kFloorChoices)));
        break;
      default:
        break;
    }
    game.Press(XK_Escape);
    game.Press(XK_Escape);
  }

  // Back in play when the top bar is not to be seen (a menu left open by a miss).
  void BackToPlay() {
    for (int tries = 0; tries < 3 && game.Running() && Score(game.Capture()) < 0; ++tries) {
      game.Press(XK_Escape);
      game.WaitFor([](const ScreenImage&) { return false; }, 1000);
    }
  }

  // The end of the game, in one of the ways a run ends: the exit screen, the desktop
  // closing the window (SIGTERM), or the X server going away (Xlib then ends the
  // program with exit code 1). Returns how it ended: "exit:<code>", "signal:<n>", "hung".
  std::string End(const char** ending) {
    const int way = Pick(4);
    *ending = way == 0 ? "display" : way == 1 ? "terminate" : "exitscreen";
    if (game.Running() && way == 0) {
      game.CloseDisplay();
    } else if (game.Running() && way == 1) {
      kill(game.Pid(), SIGTERM);
    } else if (game.Running()) {
      BackToPlay();
      ChooseMenuItem(5);
      game.WaitFor([](const ScreenImage&) { return false; }, 2000);
      game.Press(XK_q);
    }
    int code = -1;
    bool signalled = false;
    if (!game.WaitExit(60000, &code, &signalled) && !signalled) {
      kill(game.Pid(), SIGTERM);
      if (!game.WaitExit(60000, &code, &signalled) && !signalled) return "hung";
    }
    return signalled ? "signal:" + std::to_string(game.Signal()) : "exit:" + std::to_string(code);
  }

  // Failed checks so far: each is a step the harness lost its way on.
  static int Failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  std::mt19937 m_random{EnvNumber("VANTOREL_SOAK_SEED", 1)};
  int m_moves = 0;
};

TEST_F(SoakSession, PlaysOneSession) {
  game.Keep();  // tools/soak.sh removes it when nothing went wrong
  // The first move in the first run's style; later, in a session of six actions or
  // more, a move in each style, in a random order, among the other actions.
  enum Action { kMove, kStyle, kTakeBack, kRun, kMenu, kFull, kOptions };
  const unsigned actions = std::max(1u, EnvNumber("VANTOREL_SOAK_ACTIONS", 14));
  std::vector<Action> plan(actions >= 6 ? 5 : 0, kStyle);
  while (plan.size() + 1 < actions) {
    static constexpr Action kOthers[] = {kMove, kMove, kMove, kTakeBack, kRun, kMenu, kFull, kOptions};
    plan.push_back(kOthers[Pick(static_cast<int>(std::size(kOthers)))]);
  }
  std::shuffle(plan.begin(), plan.end(), m_random);
  plan.insert(plan.begin(), kMove);
  std::vector<int> styles = {0, 1, 2, 3, 4};
  std::shuffle(styles.begin(), styles.end(), m_random);

  int misses = 0;
  StartPlaying();
  const bool started = !HasFatalFailure();
  for (size_t step = 0; started && step < plan.size() && game.Running(); ++step) {
    const int failuresBefore = Failures();
    switch (plan[step]) {
      case kStyle:
        Options(styles.back());
        styles.pop_back();
        RandomMove();
        break;
      case kMove:
        RandomMove();
        break;
      case kTakeBack:
        game.Press(XK_BackSpace);
        break;
      case kRun:
        CompleteARun();
        break;
      case kMenu:
        ChooseMenuItem(Pick(2) == 0 ? 0 : 2);  // a new game, or the saved one again
        break;
      case kFull:
        FillTheBoard();
        break;
      case kOptions:
        Options(Pick(5));
        break;
    }
    if (Failures() != failuresBefore) {
      ++misses;
      BackToPlay();
    }
  }
  const char* ending = "";
  const std::string end = End(&ending);
  std::printf("SOAK folder=%s started=%s moves=%d misses=%d ending=%s end=%s\n", game.Folder().c_str(),
              started ? "yes" : "no", m_moves, misses, ending, end.c_str());
  std::fflush(stdout);
}
