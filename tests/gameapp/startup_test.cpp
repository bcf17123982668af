// Start-up and scene assembly, the Escape table and the new game, on a recording
// device: what the log says, which objects the scene holds, the states that survive
// the full-screen reset.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "engine/camera.h"
#include "engine/listengine.h"
#include "game/ball.h"
#include "tests/gameapp/gameapp_fixture.h"
#include "tests/support/child_process.h"

namespace gameapp_test {
namespace {

// Start-up runs on a recording Direct3D 8 device whose adapter caps are edited before the app is
// created, so the log's CAPS lines, the scene list and the render states after the full-screen
// reset all follow from those edits. Drawing is compared screen by screen before and after a reset
// or mode change, with a hook that snapshots the screens before the first reset inside Create.
// Other tests check vertex-shader gating in ConfirmDevice, the Escape table, NewGame, a FIFO in
// the log's place and the context after shutdown.
TEST_F(GameAppTest, StartUpLogsTheCapsAssemblesTheSceneAndKeepsItsStatesAcrossTheReset) {
  D3DCAPS8& caps = m_pD3D->Adapters()[0].caps;
  caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_NO2DDURING3DSCENE);
  caps.TextureCaps |= D3DPTEXTURECAPS_MIPMAP;
  caps.TextureFilterCaps &= ~static_cast<DWORD>(D3DPTFILTERCAPS_MIPFLINEAR);
  caps.RasterCaps &= ~static_cast<DWORD>(D3DPRASTERCAPS_ANTIALIASEDGES);
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps.MaxVertexShaderConst = 96;
  CTestGameApp& app = StartApp();

  D3DCAPS8 used = {};
  app.m_pd3dDevice->GetDeviceCaps(&used);
  // Whether the app ends up on HAL or the reference device depends on the host, so the expected
  // log line follows the device actually used.
  const std::string type = used.DeviceType == D3DDEVTYPE_HAL ? "D3DDEVTYPE_HAL" : "D3DDEVTYPE_REF";
  const std::string expected = "Start Execute: Begin Log File \n\n"
                               "Read Settings.................................Ok\n"
                               "Read Settings....Fucking SHIT!!! Erorr occuried!\n"
                               "CAPS: DeviceType............" + type + "\n"
                               "CAPS: Render2D..............Can did render 2D\n"
                               "CAPS: MipMap................Supported\n"
                               "CAPS: MipMap Linear.........Unsupported\n"
                               "CAPS: Edge AntiAliasing.....Unsupported\n"
                               "CAPS: VertexShader version..1.1\n"
                               "CAPS: Max VSD constants.....96\n";
  // Only the log's start is compared, since entries written after the CAPS lines vary.
  EXPECT_EQ(expected, ReadFile("file.log").substr(0, expected.size()));

  // The list keeps its objects by draw order: keys 0 first, the mouse 99 last.
  EXPECT_EQ((std::vector<std::string>{"keys", "camera", "intro", "preloader", "environ", "floor", "upmenu", "mainmenu",
                                      "options", "mouse"}),
            ObjectTypes());
  ASSERT_NE(nullptr, m_pContext->m_pCamera);
  // The context's camera must be the very object the list holds as "camera", not a second one.
  EXPECT_STREQ("camera", static_cast<CMyObject*>(m_pContext->m_pCamera)->m_strType);
  EXPECT_EQ(static_cast<DWORD>(GAMEMODE_INTRO), m_pContext->m_dwMode);
  EXPECT_EQ(7, m_pContext->m_nColours);

  // The switch to full screen reset the device to its defaults; the scene's states hold.
  EXPECT_FALSE(app.m_bWindowed);
  // At least one Reset must be recorded, so the states below are those set again after it rather
  // than the device's first ones.
  EXPECT_GE(app.Recording()->CallCount("Reset"), 1u);
  CRecordingDevice* device = app.Recording();
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), device->RenderState(D3DRS_CULLMODE));
  EXPECT_EQ(static_cast<DWORD>(FALSE), device->RenderState(D3DRS_CLIPPING));
  EXPECT_EQ(static_cast<DWORD>(TRUE), device->RenderState(D3DRS_LIGHTING));
  EXPECT_EQ(0x50505050u, device->RenderState(D3DRS_AMBIENT));
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), device->State().stageStates[0][D3DTSS_MINFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), device->State().stageStates[0][D3DTSS_MAGFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_NONE), device->State().stageStates[0][D3DTSS_MIPFILTER]);
}

// A reset (the switch to full screen at start, Alt+Enter, a lost device) and a change of
// display mode rebuild every screen: each draws what it drew before, laid out on the new
// screen size (where the options show the new mode: only the layout is compared there).
TEST_F(GameAppTest, EveryScreenDrawsAfterAResetAndAModeChangeWhatItDrewBefore) {
  const std::pair<DWORD, const char*> screens[] = {
      {GAMEMODE_INTRO, "the intro"}, {GAMEMODE_PLAY, "play"},       {GAMEMODE_MAINMENU, "the main menu"},
      {GAMEMODE_OPTIONS, "options"}, {GAMEMODE_HELP, "help"},       {GAMEMODE_EXIT, "the exit screen"},
      {GAMEMODE_RECORDS, "records"}};
  std::vector<std::vector<Drawn>> before;
  // Snapshots every screen's draw records; a record containing ": nothing" means the screen found
  // nothing to draw there, which fails at once.
  const auto drawBefore = [&] {
    before.clear();
    for (const auto& screen : screens) before.push_back(DrawnIn(screen.first));
    for (size_t m = 0; m < before.size(); ++m)
      for (const Drawn& record : before[m])
        if (record.what.find(": nothing") != std::string::npos)
          ADD_FAILURE() << screens[m].second << " lacks " << record.what;
  };
  // Corners may move by a rounded pixel on another screen size.
  const auto same = [](const Drawn& a, const Drawn& b, bool bLayoutOnly) {
    bool close = a.corners.size() == b.corners.size();
    // A corner may differ by less than 0.005; for example 0.3333 against 0.3337 still counts as
    // the same.
    for (size_t i = 0; close && i < a.corners.size(); ++i) close = std::fabs(a.corners[i] - b.corners[i]) < 0.005f;
    // In layout-only mode the shown text is ignored, so only the kind of record and its corners
    // must match.
    return close && a.what == b.what && (bLayoutOnly || a.shown == b.shown);
  };
  const auto describe = [](const std::vector<Drawn>& records, size_t k) {
    // Past the end of the shorter list this prints "none", which shows where a screen started
    // drawing fewer or more records.
    if (k >= records.size()) return std::string("none");
    const Drawn& r = records[k];
    std::string at;
    if (!r.corners.empty()) at = " from " + std::to_string(r.corners[0]) + "," + std::to_string(r.corners[1]);
    // The shown text is cut to 100 characters to keep the failure message readable.
    return r.what + at + r.shown.substr(0, 100);
  };
  const auto compare = [&](const char* strChange, bool bLayoutOnly) {
    for (size_t m = 0; m < before.size(); ++m) {
      const std::vector<Drawn> after = DrawnIn(screens[m].first), &was = before[m];
      size_t k = 0;
      while (k < was.size() && k < after.size() && same(was[k], after[k], bLayoutOnly)) ++k;
      if (k < was.size() || k < after.size())
        ADD_FAILURE() << "after " << strChange << " " << screens[m].second << " draws otherwise: record " << k
                      << " was " << describe(was, k) << "\nand is " << describe(after, k);
    }
  };
  CTestGameApp& app = MakeApp();
  // Set before Create so the snapshot is taken at creation, before the switch to full screen
  // resets the device.
  app.m_beforeFirstReset = drawBefore;
  ASSERT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  compare("the switch to full screen at start", false);

  app.NewGame();
  m_pContext->m_nScore = 1234;
  m_pContext->m_bGameOverRequest = 1;  // the records screen joins the scene
  // FrameMove acts on the game-over request, so the records screen is in the scene when the next
  // snapshot is taken.
  app.FrameMove();
  drawBefore();
  ASSERT_EQ(S_OK, app.Resize3DEnvironment());
  compare("a device reset", false);
  for (DWORD width : {800u, 640u}) {
    app.m_dwCreationWidth = width;
    // The height keeps a 4:3 ratio: 800 gives 600 and 640 gives 480.
    app.m_dwCreationHeight = width * 3 / 4;
    ASSERT_EQ(S_OK, app.ChangeToCreationMode());
    // Only the 800x600 change is layout-only, since the options then show a different mode; back
    // at 640x480 the shown text must match again.
    compare(width == 800 ? "a change to 800x600" : "a change back to 640x480", width == 800);
  }
}

TEST_F(GameAppTest, HardwareVertexProcessingNeedsVertexShadersOneZero) {
  CTestGameApp& app = MakeApp();
  D3DCAPS8 caps = {};
  // A shader version of 0.9 is below 1.0, so hardware and mixed vertex processing are refused
  // while software processing is still accepted.
  caps.VertexShaderVersion = D3DVS_VERSION(0, 9);
  EXPECT_EQ(E_FAIL, app.ConfirmDevice(&caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
  EXPECT_EQ(E_FAIL, app.ConfirmDevice(&caps, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
  EXPECT_EQ(S_OK, app.ConfirmDevice(&caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
  caps.VertexShaderVersion = D3DVS_VERSION(1, 0);
  EXPECT_EQ(S_OK, app.ConfirmDevice(&caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
}

TEST_F(GameAppTest, EscapeSwitchesPlayAndTheMenusAndLeavesTheOtherScreensSilently) {
  CTestGameApp& app = StartApp();
  const struct {
    DWORD from, to;
    bool sound;
  } table[] = {{GAMEMODE_PLAY, GAMEMODE_MAINMENU, true},  {GAMEMODE_OPTIONS, GAMEMODE_MAINMENU, true},
               {GAMEMODE_HELP, GAMEMODE_MAINMENU, true},  {GAMEMODE_MAINMENU, GAMEMODE_PLAY, true},
               {GAMEMODE_INTRO, GAMEMODE_INTRO, false},   {GAMEMODE_FLYIN, GAMEMODE_FLYIN, false},
               {GAMEMODE_RECORDS, GAMEMODE_RECORDS, false}, {GAMEMODE_EXIT, GAMEMODE_EXIT, false}};
  for (const auto& row : table) {
    m_pContext->m_dwMode = row.from;
    // The count is taken per row, so each row must add exactly one sample or none.
    const int before = m_sound.Count("PlaySample");
    app.OnEscapeKey();
    EXPECT_EQ(row.to, m_pContext->m_dwMode) << "from mode " << row.from;
    // Screens whose mode stays the same must also stay silent.
    EXPECT_EQ(row.sound ? 1 : 0, m_sound.Count("PlaySample") - before) << "from mode " << row.from;
  }
}

TEST_F(GameAppTest, NewGameKeepsTheBestScoreAndTheModeAndForgetsTheUndo) {
  CTestGameApp& app = StartApp();
  m_pContext->m_dwMode = GAMEMODE_MAINMENU;
  m_pContext->m_nBestScore = 77;
  m_pContext->m_nScore = 40;
  m_pContext->m_bUndoAvailable = 1;
  app.NewGame();
  // The best score survives while the score and the undo are cleared.
  EXPECT_TRUE(m_pContext->m_nBestScore == 77 && m_pContext->m_nScore == 0 && !m_pContext->m_bUndoAvailable);
  EXPECT_EQ(static_cast<DWORD>(GAMEMODE_MAINMENU), m_pContext->m_dwMode);
  // Five balls are placed, and the context's ball count must agree with the list.
  EXPECT_TRUE(CountType("ball") == 5 && m_pContext->m_nBallCount == 5);
  for (INT colour : m_pContext->m_NextColours) EXPECT_TRUE(IsColour(colour));

  // The count stays at five rather than ten, so a second new game removes the first game's balls.
  app.NewGame();  // the balls of the first game go with it
  EXPECT_EQ(5, CountType("ball"));
}

// A FIFO in the log's place is neither waited on (the constructor returns) nor written.
// The game runs in a watched child, so an open that waited on the FIFO fails the test as
// blocked at once rather than hanging it.
TEST_F(GameAppTest, WithoutItsLogTheGamePlaysOn) {
  // The FIFO must exist before the app opens its log, or a regular file would be created instead.
  ASSERT_EQ(0, mkfifo((m_strDir + "/file.log").c_str(), 0600));
  const ChildOutcome outcome = WatchForBlocking([this] {
    testing::internal::CaptureStderr();
    CTestGameApp& app = StartApp();
    EXPECT_EQ(nullptr, m_pContext->m_pLog);
    m_pContext->m_dwMode = GAMEMODE_PLAY;
    for (int n = 0; n < 3; ++n) app.FrameMove();
    // The quit request sends the last FrameMove through the shutdown path, which also runs without
    // a log.
    m_pContext->m_bQuitRequest = 1;
    app.FrameMove();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string notice = "vantorel: file.log is not a regular file; the game runs without its log\n";
    EXPECT_NE(std::string::npos, errors.find(notice)) << errors;
    // The notice must appear exactly once, not once per attempted write.
    EXPECT_EQ(errors.find(notice), errors.rfind(notice)) << errors;
    return !HasFailure();
  });
  EXPECT_EQ(ChildOutcome::kTrue, outcome) << "the game with a FIFO for its log";
  struct stat info;
  // The FIFO must still be in place, not replaced by a regular log file.
  EXPECT_TRUE(stat((m_strDir + "/file.log").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST_F(GameAppTest, ShutdownLeavesNoEngineObjectBehindInTheContext) {
  CTestGameApp& app = StartApp();
  // SendMessage handles WM_CLOSE before returning, so the shutdown has run by the next line.
  SendMessage(app.m_hWnd, WM_CLOSE, 0, 0);
  const CGameContext& c = *m_pContext;
  const void* engine[] = {c.m_pList,         c.m_pMeshCache,   c.m_pLocalMeshCache, c.m_pTextureCache,
                          c.m_pSampleCache, c.m_pRenderQueue, c.m_pCamera};
  // The message gives the position in the array, counting from m_pList at 0 to m_pCamera at 6.
  for (size_t i = 0; i < sizeof engine / sizeof engine[0]; ++i) EXPECT_EQ(nullptr, engine[i]) << "pointer " << i;
  // Shutdown writes the settings, so a successful write entry must follow in the log.
  EXPECT_NE(std::string::npos, ReadFile("file.log").find("Write Settings................................Ok\n"));
}

}  // namespace
}  // namespace gameapp_test
