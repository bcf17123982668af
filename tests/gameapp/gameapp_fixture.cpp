/*
 * Builds the game application on a recording Direct3D, virtual windows and a recording sound
 * backend, and gives tests views into it: the object types, the settings in stored order, and a
 * text record of everything one frame draws. SetUp puts the fakes in place before any application
 * exists, and MakeApp or StartApp builds the application on the shared context. TearDown closes
 * the window first, so the application's own shutdown runs while the fakes are still in place, and
 * then undoes each setting.
 */
#include "tests/gameapp/gameapp_fixture.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/listengine.h"
#include "engine/myobject.h"
#include "engine/renderqueue.h"
#include "platform/xfile/d3dx8mesh.h"
#include "game/gameapp.h"
#include "platform/win32/registry.h"
#include "platform/win32/window_bridge.h"
#include "shell/dxutil_registry.h"
#include "platform/sound/sound_backend_testing.h"
#include "platform/win32/window_testing.h"

namespace gameapp_test {

// Every file the tests read and the registry file are built from m_strDir, so an empty folder path
// stops the test at once.
void GameAppTest::SetUp() {
  ASSERT_FALSE(m_strDir.empty());
  // Windows are reset and made virtual, and sound is routed to the recorder, before any
  // application creates its window or plays a sound.
  WindowResetAll();
  WindowUseVirtualWindows(true);
  FSOUND_UseBackendForTesting(&m_sound);
  // The fixture holds one reference; CreateDirect3D adds one for each application, and TearDown
  // releases the fixture's.
  m_pD3D = new CRecordingDirect3D();
  m_pContext = std::make_unique<CGameContext>();
}

void GameAppTest::TearDown() {
  // The window's close runs the whole shutdown: device objects, clean-up, settings.
  if (m_pApp && m_pApp->m_hWnd) SendMessage(m_pApp->m_hWnd, WM_CLOSE, 0, 0);
  MSG msg;
  // Leftover messages are drained up to a bound, because the window layer can make up paint
  // messages without end.
  for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
  }
  // The application goes before the context it was built on.
  m_pApp.reset();
  m_pContext.reset();
  FSOUND_UseBackendForTesting(nullptr);
  WindowResetAll();
  WindowUseVirtualWindows(false);
  if (m_pD3D) m_pD3D->Release();
}

CTestGameApp& GameAppTest::MakeApp() {
  // The old application is destroyed before the new one is made, so two applications never share
  // the context.
  m_pApp.reset();
  m_pApp = std::make_unique<CTestGameApp>(m_pContext.get(), m_pD3D);
  return *m_pApp;
}

CTestGameApp& GameAppTest::StartApp() {
  CTestGameApp& app = MakeApp();
  // EXPECT rather than ASSERT: the application is returned even when Create fails.
  EXPECT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  return app;
}

std::string GameAppTest::ReadFile(const std::string& name) const {
  const std::vector<unsigned char> bytes = ReadWholeFile(m_strDir + "/" + name);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<int> GameAppTest::Settings() const {
  const CGameContext& c = *m_pContext;
  // The order must match the twelve settings listed in the header.
  return {int(m_pApp->m_dwCreationWidth), int(m_pApp->m_dwCreationHeight), int(m_pApp->m_dwMinDepthBits),
          c.m_bHiRes, c.m_bEnviron, c.m_nMusType, c.m_nMusVolume, c.m_nSoundVolume, c.m_bPlateMov, c.m_bFloorType,
          c.m_nFloorTex, c.m_nMoveMode};
}

std::vector<std::string> GameAppTest::ObjectTypes() const {
  std::vector<std::string> types;
  // Before Create there may be no list, and the result is then empty.
  if (!m_pContext->m_pList) return types;
  for (CListEngine::Node* pNode = m_pContext->m_pList->First(); pNode; pNode = pNode->pNext)
    types.push_back(pNode->pObject->m_strType);
  return types;
}

int GameAppTest::CountType(const char* strType) const {
  int n = 0;
  // The comparison adds 1 for each match and 0 otherwise.
  for (const std::string& type : ObjectTypes()) n += type == strType;
  return n;
}

void GameAppTest::StoreSetting(const char* strName, DWORD dwValue) {
  HKEY key = nullptr;
  // The key is created under HKEY_CURRENT_USER, which the VANTOREL_REGISTRY_FILE variable sends to
  // the folder's registry.txt.
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  DXUtil_WriteIntRegKey(key, strName, dwValue);
  RegCloseKey(key);
}

std::vector<GameAppTest::Drawn> GameAppTest::DrawnIn(DWORD dwMode) {
  CGameContext& c = *m_pContext;
  c.m_dwMode = dwMode;
  // RenderAll only fills the render queue; nothing reaches the device until Draw below.
  c.m_pList->RenderAll();
  const D3DPRESENT_PARAMETERS& screen = m_pApp->Recording()->PresentParameters();
  std::vector<Drawn> lines;
  char text[256];
  for (RenderNode* pNode = c.m_pRenderQueue->Head(); pNode; pNode = pNode->pNext) {
    const RenderItem& r = *pNode->pItem;
    std::snprintf(text, sizeof text, "%s blend %d %u %u:", r.m_strTexture, r.m_bBlend, r.m_dwSrcBlend, r.m_dwDestBlend);
    Drawn line = {text, "", {}};
    BYTE* pBytes = nullptr;
    if (r.m_bQuad && r.m_pVB && SUCCEEDED(r.m_pVB->Lock(0, 0, &pBytes, D3DLOCK_READONLY))) {
      // Three vertices per primitive, so a quad of two triangles gives six corners; x = 640 on a
      // 1280-wide back buffer gives 0.5.
      for (const ScreenVertex* v = reinterpret_cast<ScreenVertex*>(pBytes), *e = v + r.m_dwPrimCount * 3; v < e; ++v) {
        line.corners.insert(line.corners.end(), {v->x / screen.BackBufferWidth, v->y / screen.BackBufferHeight});
        std::snprintf(text, sizeof text, " %08x %.3f,%.3f", v->color, v->tu, v->tv);
        line.shown += text;
      }
      r.m_pVB->Unlock();
    } else if (!r.m_bQuad && r.m_pMesh && SUCCEEDED(r.m_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pBytes))) {
      // Mesh vertices are compared by a hash of their bytes rather than printed in full.
      const std::string bytes(pBytes, pBytes + r.m_pMesh->GetNumVertices() * r.m_dwStride);
      r.m_pMesh->UnlockVertexBuffer();
      std::snprintf(text, sizeof text, " light %u colour %.2f %.2f %.2f vertices %zx", r.m_dwLight,
                    r.m_Material.Diffuse.r, r.m_Material.Diffuse.g, r.m_Material.Diffuse.b,
                    std::hash<std::string>()(bytes));
      line.what += text;
      // The world matrix is printed in rounded thousandths, so 0.7071 prints as 707 and tiny float
      // noise leaves the line unchanged.
      for (int k = 0; k < 16; ++k) line.what += " " + std::to_string(std::lround(r.m_matWorld.m[k / 4][k % 4] * 1000));
    } else {
      line.what += " nothing";
    }
    lines.push_back(line);
  }
  CRecordingDevice* pDevice = m_pApp->Recording();
  // The call record is cleared, so only this queue's draw calls are checked below.
  pDevice->ClearCalls();
  c.m_pRenderQueue->Draw();
  c.m_pRenderQueue->Clear();
  for (const D3DCallRecord& call : pDevice->CallsTo("SetTexture")) {
    IDirect3DBaseTexture8* pTexture = static_cast<IDirect3DBaseTexture8*>(const_cast<void*>(call.objects[0]));
    IDirect3DDevice8* pOwner = nullptr;
    // A texture owned by another device, or one that cannot report its device, adds a record.
    if (pTexture && (FAILED(pTexture->GetDevice(&pOwner)) || pOwner != pDevice))
      lines.push_back({"a texture of another device", "", {}});
    // GetDevice adds a reference, which is released here.
    if (pOwner) pOwner->Release();
  }
  for (const auto& light : pDevice->State().lights) {
    const D3DLIGHT8& l = light.second;
    std::snprintf(text, sizeof text, "light %u: %d %.2f %.2f %.2f towards %.2f %.2f %.2f", light.first, l.Type,
                  l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Direction.x, l.Direction.y, l.Direction.z);
    lines.push_back({text, "", {}});
  }
  return lines;
}

}  // namespace gameapp_test
