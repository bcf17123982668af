// The frame's requests in their order, the undo on the application side, the music
// rotation and the minimise key.
#include <array>
#include <cstring>
#include <functional>

#include "engine/listengine.h"
#include "game/ball.h"
#include "game/savefile.h"
#include "shell/resource.h"
#include "tests/gameapp/gameapp_fixture.h"

namespace gameapp_test {
namespace {

// Frame-driving and board helpers; each of them walks the context's object list, so StartApp must
// have built the scene first.
class FrameTest : public GameAppTest {
 protected:
  // Frames with the real clock until the condition holds; false after the timeout.
  bool RunUntil(const std::function<bool()>& done, DWORD dwTimeoutMs = 5000) {
    // The tick difference is unsigned, so the elapsed time stays right even if the counter wraps
    // during the wait.
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > dwTimeoutMs) return false;
      m_pApp->FrameMove();
      Sleep(2);
    }
    return true;
  }
  // The placed ball at cell (i, j), or nullptr; a ball whose m_bPlaced is clear is skipped even
  // when its cell fields match.
  CBall* BallAt(int i, int j) {
    for (CListEngine::Node* pNode = m_pContext->m_pList->First(); pNode; pNode = pNode->pNext) {
      // Objects are told apart by their type string, and only a "ball" is cast to CBall.
      if (std::strcmp(pNode->pObject->m_strType, "ball") != 0) continue;
      CBall* pBall = static_cast<CBall*>(pNode->pObject);
      if (pBall->m_bPlaced && pBall->m_nCellX == i && pBall->m_nCellY == j) return pBall;
    }
    return nullptr;
  }
  // An empty list also counts as all resting.
  bool AllBallsResting() {
    for (CListEngine::Node* pNode = m_pContext->m_pList->First(); pNode; pNode = pNode->pNext)
      if (std::strcmp(pNode->pObject->m_strType, "ball") == 0 && !static_cast<CBall*>(pNode->pObject)->m_bResting)
        return false;
    return true;
  }
  // Empties the board, then places resting balls of the given colours.
  void SetBoard(const std::vector<std::array<int, 3>>& balls) {
    // A CBall on the context serves only to make the board-wide calls; its device objects are
    // released before it goes out of scope.
    CBall builder(m_pContext.get());
    builder.RemoveAllBalls();
    // The cells and the count are cleared here too, so the spawns below start from an empty board
    // whatever RemoveAllBalls leaves.
    std::memset(m_pContext->m_Board, 0, sizeof m_pContext->m_Board);
    m_pContext->m_nBallCount = 0;
    // Each triple is {x, y, colour}, the order BallAt takes: {4, 2, 3} is later found by BallAt(4,
    // 2).
    for (const auto& ball : balls) builder.SpawnBallAt(ball[0], ball[1], ball[2]);
    builder.DeleteDeviceObjects();
    // A failed ASSERT here returns only from this helper, not from the test that called it.
    ASSERT_TRUE(RunUntil([this] { return AllBallsResting(); }));
  }
  // The close and command messages waiting in the queue, in their order (the window
  // layer makes up paint messages without end, so the look is bounded).
  std::vector<MSG> PostedMessages() {
    std::vector<MSG> messages;
    MSG msg;
    // The loop stops at the first empty queue or after 100 messages, whichever comes first.
    for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
      if (msg.message == WM_CLOSE || msg.message == WM_COMMAND) messages.push_back(msg);
    return messages;
  }
};

// A quit and a mode change raised in one frame: the close goes first, the new size becomes the
// creation size, and both flags are cleared.
TEST_F(FrameTest, QuitIsPostedOnceAndBeforeTheModeChange) {
  CTestGameApp& app = StartApp();
  // Drains what start-up left in the queue, so only this frame's messages are counted.
  PostedMessages();
  m_pContext->m_bQuitRequest = 1;
  m_pContext->m_bModeChangeRequest = 1;
  m_pContext->m_dwNewWidth = 800;
  m_pContext->m_dwNewHeight = 600;
  app.FrameMove();
  std::vector<MSG> posted = PostedMessages();
  ASSERT_EQ(2u, posted.size());
  EXPECT_EQ(static_cast<UINT>(WM_CLOSE), posted[0].message);
  EXPECT_EQ(static_cast<UINT>(WM_COMMAND), posted[1].message);
  EXPECT_EQ(static_cast<WPARAM>(IDM_CHANGETOCREATIONMODE), posted[1].wParam);
  EXPECT_EQ(800u, app.m_dwCreationWidth);
  EXPECT_EQ(600u, app.m_dwCreationHeight);
  EXPECT_EQ(0, m_pContext->m_bQuitRequest);
  EXPECT_EQ(0, m_pContext->m_bModeChangeRequest);

  // A second quit before the close is handled posts nothing more.
  m_pContext->m_bQuitRequest = 1;  // raised again before the window is gone
  app.FrameMove();
  EXPECT_TRUE(PostedMessages().empty());
}

// A new game and a game over in one frame: the score of 0 and the five balls show that the new
// game ran first, and the records screen still opened.
TEST_F(FrameTest, NewGameRunsBeforeTheRecordsScreenOpens) {
  CTestGameApp& app = StartApp();
  m_pContext->m_dwMode = GAMEMODE_PLAY;
  m_pContext->m_nScore = 120;
  m_pContext->m_bNewGameRequest = 1;
  m_pContext->m_bGameOverRequest = 1;
  app.FrameMove();
  EXPECT_EQ(static_cast<DWORD>(GAMEMODE_RECORDS), m_pContext->m_dwMode);
  EXPECT_EQ(1, CountType("records"));
  EXPECT_EQ(0, m_pContext->m_nScore);  // the new game came first
  EXPECT_EQ(5, CountType("ball"));
  EXPECT_EQ(0, m_pContext->m_bNewGameRequest);
  EXPECT_EQ(0, m_pContext->m_bGameOverRequest);
}

// With no snapshot the request is dropped, and the board and the new game's five balls stay as
// they were.
TEST_F(FrameTest, UndoWithoutASnapshotOnlyClearsTheRequest) {
  CTestGameApp& app = StartApp();
  app.NewGame();
  INT board[BOARD_SIZE][BOARD_SIZE];
  std::memcpy(board, m_pContext->m_Board, sizeof board);
  m_pContext->m_bUndoAvailable = 0;
  m_pContext->m_bUndoRequest = 1;
  app.FrameMove();
  EXPECT_EQ(0, m_pContext->m_bUndoRequest);
  EXPECT_EQ(0, std::memcmp(board, m_pContext->m_Board, sizeof board));
  EXPECT_EQ(5, CountType("ball"));
}

// Colour 3 fills x = 0..3 of row y = 0, so moving the ball at (4, 2) to (4, 0) makes a line of
// five, which scores 5 and clears it, leaving only (7, 7).
TEST_F(FrameTest, UndoAfterARunBringsBackTheRemovedBallsAndTheMovedOne) {
  CTestGameApp& app = StartApp();
  m_pContext->m_dwMode = GAMEMODE_PLAY;
  m_pContext->m_nMoveMode = 0;  // at once
  SetBoard({{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {4, 2, 3}, {7, 7, 5}});
  INT before[BOARD_SIZE][BOARD_SIZE];
  std::memcpy(before, m_pContext->m_Board, sizeof before);

  CBall* mover = BallAt(4, 2);
  ASSERT_NE(nullptr, mover);
  m_pContext->m_pBallHit = mover;
  // Selection takes frames: the hit is given, then frames run until the game makes it the selected
  // ball.
  ASSERT_TRUE(RunUntil([&] { return m_pContext->m_pSelectedBall == mover; }));
  // The target cell is given as if the pick had found and confirmed it.
  m_pContext->m_nPickCellX = 4;
  m_pContext->m_nPickCellY = 0;
  m_pContext->m_bCellHit = 1;
  m_pContext->m_bCellConfirmed = 1;
  ASSERT_TRUE(RunUntil([&] { return m_pContext->m_nScore == 5 && m_pContext->m_Board[0][0] == CELL_EMPTY; }));
  // Waits for the removal to finish, so the undo below acts on a completed move with one ball
  // left.
  ASSERT_TRUE(RunUntil([&] { return m_pContext->m_bIdle && CountType("ball") == 1; }));

  // A single frame of undo must restore the board, the score and all six balls, and use up the
  // snapshot.
  m_pContext->m_bUndoRequest = 1;
  app.FrameMove();
  EXPECT_EQ(0, std::memcmp(before, m_pContext->m_Board, sizeof before));
  EXPECT_EQ(0, m_pContext->m_nScore);
  EXPECT_EQ(6, CountType("ball"));
  EXPECT_EQ(6, m_pContext->m_nBallCount);
  EXPECT_NE(nullptr, BallAt(4, 2));
  EXPECT_EQ(nullptr, BallAt(4, 0));
  EXPECT_EQ(0, m_pContext->m_bUndoAvailable);
}

// What was saved comes back whole, over a game played on with a ball picked.
TEST_F(FrameTest, ALoadedGameIsTheSavedOneWithNothingOfTheGameItReplaced) {
  CTestGameApp& app = StartApp();
  m_pContext->m_dwMode = GAMEMODE_PLAY;
  SetBoard({{0, 0, 3}, {4, 4, 5}, {8, 2, 7}});
  // `saved` repeats the SetBoard triples so they can be checked after the load.
  const INT preview[3] = {2, 4, 6}, saved[3][3] = {{0, 0, 3}, {4, 4, 5}, {8, 2, 7}};
  std::memcpy(m_pContext->m_NextColours, preview, sizeof preview);
  m_pContext->m_nScore = 321;
  ASSERT_EQ(S_OK, SaveGame(m_pContext.get()));
  // After the save, a new game with a lower best score, an undo on offer and a ball selected
  // stands in the way; the load must clear or overwrite all of it.
  app.NewGame();
  m_pContext->m_nBestScore = 100;
  m_pContext->m_bUndoAvailable = 1;
  // k runs over the cells with k / BOARD_SIZE as x and k % BOARD_SIZE as y, and stops at the first
  // cell that holds a placed ball.
  for (int k = 0; k < BOARD_CELLS && !m_pContext->m_pSelectedBall; ++k)
    m_pContext->m_pSelectedBall = m_pContext->m_pBallHit = BallAt(k / BOARD_SIZE, k % BOARD_SIZE);
  ASSERT_EQ(S_OK, LoadGame(m_pContext.get()));
  // The load can leave the balls to be rebuilt over later frames, so frames run until none is
  // pending.
  ASSERT_TRUE(RunUntil([this] { return AllBallsResting() && !m_pContext->m_bRebuildBalls; }))
      << "the balls never settle";
  EXPECT_EQ(3, CountType("ball"));
  EXPECT_EQ(3, m_pContext->m_nBallCount) << "the board counts balls it does not hold: the game ends early";
  for (const auto& ball : saved)
    EXPECT_TRUE(BallAt(ball[0], ball[1]) && BallAt(ball[0], ball[1])->m_nColour == ball[2])
        << "no ball of the saved colour at " << ball[0] << ", " << ball[1];
  EXPECT_EQ(0, std::memcmp(preview, m_pContext->m_NextColours, sizeof preview)) << "the preview is not the saved one";
  EXPECT_EQ(321, m_pContext->m_nScore);
  EXPECT_EQ(321, m_pContext->m_nBestScore) << "the best score shown is below the score";
  EXPECT_FALSE(m_pContext->m_bUndoAvailable) << "Backspace would bring back the game that was replaced";
  EXPECT_TRUE(!m_pContext->m_pSelectedBall && !m_pContext->m_pBallHit && m_pContext->m_bIdle);
}

// Starts a song of the rotation as the intro leaves it, or starts it and then lets it end.
class MusicTest : public FrameTest {
 protected:
  // A song of the rotation playing once, as the intro leaves it.
  void PlayingSong() {
    // Sound has to be on, or LoadSong and the checks below would not reach the recording backend.
    ASSERT_EQ(1, m_pContext->m_bSound);
    ASSERT_EQ(S_OK, m_pContext->LoadSong("GameFone1", &m_pContext->m_pSong));
    // The song does not loop, so EndSong can end it as a finished song.
    FMUSIC_SetLooping(m_pContext->m_pSong, FALSE);
    FMUSIC_PlaySong(m_pContext->m_pSong);
  }
  void FinishedSong() {
    PlayingSong();
    m_sound.EndSong();
  }
};

// After a finished song only music type 0 loads another; types 1, 2 and 3 load nothing. When no
// song can be loaded, the old one plays again, sound stays on and the song is kept.
TEST_F(MusicTest, OnlyRandomMusicFollowsAFinishedSongAndAMissingOneLetsItPlayAgain) {
  CTestGameApp& app = StartApp();
  FinishedSong();
  for (INT type : {1, 2, 3, 0}) {
    m_pContext->m_nMusType = type;
    const int loads = m_sound.Count("LoadSong");
    app.m_dwLastStatsTime = m_pContext->m_dwTime - 2000;  // the once-a-second check is due
    app.FrameMove();
    // The load count may rise by one for type 0 and must not change for any other type.
    EXPECT_EQ(loads + (type == 0 ? 1 : 0), m_sound.Count("LoadSong")) << "music type " << type;
  }
  FinishedSong();
  // From here on every song load fails.
  m_sound.refuseSongs = true;
  const int plays = m_sound.Count("PlaySong");
  app.m_dwLastStatsTime = m_pContext->m_dwTime - 2000;
  app.FrameMove();
  EXPECT_EQ(plays + 1, m_sound.Count("PlaySong"));
  EXPECT_EQ(1, m_pContext->m_bSound);
  EXPECT_NE(nullptr, m_pContext->m_pSong);
}

// With random music each finished song is followed by one new load, played once at a volume of 80,
// twice in a row.
TEST_F(MusicTest, EachRandomSongPlaysOnceSoAnotherFollowsIt) {
  CTestGameApp& app = StartApp();
  m_pContext->m_nMusType = 0;
  FinishedSong();
  for (int song = 1; song <= 2; ++song) {
    const int loads = m_sound.Count("LoadSong");
    app.m_dwLastStatsTime = m_pContext->m_dwTime - 2000;  // the once-a-second check is due
    app.FrameMove();
    ASSERT_EQ(loads + 1, m_sound.Count("LoadSong")) << "song " << song;
    // The newest recorded call must be the new song's PlaySong, whose text ends in " once" when it
    // does not loop.
    const std::string& played = m_sound.calls.back();
    ASSERT_EQ(0u, played.find("PlaySong"));
    EXPECT_EQ(" once", played.substr(played.size() - 5)) << "a looping song never ends: the rotation stops at it";
    EXPECT_EQ(80, FMUSIC_GetMasterVolume(m_pContext->m_pSong)) << "the next song does not play at the music volume";
    m_sound.EndSong();
  }
}

// Alt+Enter resets the device: the song is paused once, resumed once, and is not left paused.
TEST_F(MusicTest, TheSongPausedForADeviceResetPlaysOnAfterIt) {
  CTestGameApp& app = StartApp();
  PlayingSong();
  ASSERT_EQ(S_OK, app.ToggleFullscreen());  // Alt+Enter resets the device
  EXPECT_EQ(1, m_sound.Count("PauseSong"));
  EXPECT_EQ(1, m_sound.Count("ResumeSong"));
  EXPECT_FALSE(m_sound.songPaused) << "the music stays silent after the reset";
}

// On the records screen in state 0 the minimise key fails and leaves the song playing; in state 1
// it succeeds and pauses the song once.
TEST_F(MusicTest, SpaceWhileANameIsTypedNeitherMinimisesNorPauses) {
  CTestGameApp& app = StartApp();
  PlayingSong();
  m_pContext->m_dwMode = GAMEMODE_RECORDS;
  m_pContext->m_dwRecordsState = 0;
  EXPECT_EQ(E_FAIL, app.OnMinimizeKey());
  EXPECT_EQ(0, m_sound.Count("PauseSong"));
  m_pContext->m_dwRecordsState = 1;
  EXPECT_EQ(S_OK, app.OnMinimizeKey());
  EXPECT_EQ(1, m_sound.Count("PauseSong"));
}

}  // namespace
}  // namespace gameapp_test
