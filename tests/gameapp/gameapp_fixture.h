// The game application on a recording device and virtual windows, in a temporary
// working folder with its own settings file, with every sound call recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gamecontext.h"
#include "game/gameapp.h"
#include "tests/support/d3d8/recording_device.h"
#include "tests/support/sound/recording_sound_backend.h"
#include "tests/support/sound/synth_audio.h"

namespace gameapp_test {

class CTestGameApp : public CGameApp {
 public:
  CTestGameApp(CGameContext* pContext, IDirect3D8* pD3D) : CGameApp(pContext), m_pD3DToHand(pD3D) {}

  using CGameApp::m_bWindowed;
  using CGameApp::m_dwCreationHeight;
  using CGameApp::m_dwCreationWidth;
  using CGameApp::m_dwLastStatsTime;
  using CGameApp::m_dwMinDepthBits;
  using CGameApp::m_hWnd;
  using CGameApp::m_pd3dDevice;
  using CGameApp::m_pList;
  CRecordingDevice* Recording() const { return static_cast<CRecordingDevice*>(m_pd3dDevice); }
  // Runs once, before the first reset takes the device objects (start-up's switch to full screen).
  std::function<void()> m_beforeFirstReset;
  HRESULT InvalidateDeviceObjects() override {
    if (m_beforeFirstReset) std::exchange(m_beforeFirstReset, nullptr)();
    return CGameApp::InvalidateDeviceObjects();
  }

 protected:
  IDirect3D8* CreateDirect3D() override {
    if (m_pD3DToHand) m_pD3DToHand->AddRef();
    return m_pD3DToHand;
  }

 private:
  IDirect3D8* m_pD3DToHand;
};

class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new application on the fixture's context (the constructor reads the settings).
  CTestGameApp& MakeApp();
  // MakeApp, then Create: the scene is assembled and the window switched to full screen.
  CTestGameApp& StartApp();
  std::string ReadFile(const std::string& name) const;
  std::vector<std::string> ObjectTypes() const;
  // The twelve settings as the application holds them, in the order they are stored:
  // Width Height MinDep HiRes Environ MusType MusVolume SoundVolume PlateMov FloorType
  // FloorTex MoveMode.
  std::vector<int> Settings() const;
  int CountType(const char* strType) const;
  // Stores a settings value as the previous run would have.
  void StoreSetting(const char* strName, DWORD dwValue);
  // A record drawn: what draws it (texture, blending, a mesh's light, material, vertex
  // bytes and world matrix), a screen quad's corners as shares of the screen (so two
  // screen sizes compare) and its colours and texture cells.
  struct Drawn {
    std::string what, shown;
    std::vector<float> corners;
  };
  // What the scene draws when rendered in `dwMode` (nothing moves), then a record for each
  // texture drawn that belongs to another device and one for each of the device's lights.
  std::vector<Drawn> DrawnIn(DWORD dwMode);

  ScopedWorkDir m_work;
  const std::string m_strDir = m_work.Path();
  ScopedEnv m_registry{"VANTOREL_REGISTRY_FILE", (m_strDir + "/registry.txt").c_str()};
  ScopedEnv m_noDialogs{"VANTOREL_NO_DIALOGS", "1"};
  RecordingSoundBackend m_sound;
  CRecordingDirect3D* m_pD3D = nullptr;
  std::unique_ptr<CGameContext> m_pContext;
  std::unique_ptr<CTestGameApp> m_pApp;
};

}  // namespace gameapp_test
