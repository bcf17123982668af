// The application base on a real window and the OpenGL device (Xvfb, llvmpipe):
// frames reach the back buffer where they should, the full-screen switch and the
// reset keep drawing, keys from SDL become commands, and closing leaves no
// device object behind.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win32/window_bridge.h"
#include "platform/win32/window_testing.h"
#include "shell/d3dapp.h"
#include "shell/resource.h"

namespace {

struct ColourVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};
// The flexible vertex format matches ColourVertex field by field: a pre-transformed screen
// position with rhw, then one diffuse colour; CreateVertexBuffer and SetVertexShader both take it.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Colours are ARGB; Near compares them one byte channel at a time, so these two are told apart by
// their red and blue bytes.
constexpr D3DCOLOR kClear = 0xFF204080;
constexpr D3DCOLOR kQuad = 0xFFFF0000;

// Clears, then draws the left half red from a default-pool vertex buffer that is
// made in RestoreDeviceObjects and released in InvalidateDeviceObjects.
class CDrawApp : public CD3DApplication {
 public:
  // The creation size of 500 x 375 is what ExpectPicture checks in windowed mode; the depth buffer
  // is requested so that Render's D3DCLEAR_ZBUFFER has a buffer to clear.
  CDrawApp() {
    m_strWindowTitle = "Vantorel";
    m_dwCreationWidth = 500;
    m_dwCreationHeight = 375;
    m_bUseDepthBuffer = TRUE;
    m_dwMinDepthBits = 16;
  }
  using CD3DApplication::m_BackBufferDesc;
  using CD3DApplication::m_bWindowed;
  using CD3DApplication::m_hWnd;
  using CD3DApplication::m_pd3dDevice;

  // CreateDirect3D adds a reference here, so once the app has released its own at close,
  // held->Release() returns 0 only if no device still holds the Direct3D object.
  IDirect3D8* held = nullptr;  // the test's own reference
  int frames = 0;
  int restores = 0;
  // Every message is recorded before the base class handles it; the minimise test searches this
  // list for WM_MOUSEMOVE, WM_SIZE and WM_SETCURSOR.
  std::vector<std::pair<UINT, LPARAM>> seen;  // messages with their lParam

  LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.emplace_back(message, lParam);
    return CD3DApplication::MsgProc(window, message, wParam, lParam);
  }
  // FrameMove calls this after counting the frame, so a test can act at a chosen frame number.
  std::function<void(CDrawApp&)> onFrame;

  // The colour at (x, y) of the last frame, 0 when it cannot be read.
  DWORD PixelAt(UINT x, UINT y) {
    // The front buffer is copied into an A8R8G8B8 image surface of back-buffer size, so this reads
    // the last presented frame; a failed create, copy or lock yields 0.
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(m_pd3dDevice->CreateImageSurface(m_BackBufferDesc.Width, m_BackBufferDesc.Height, D3DFMT_A8R8G8B8,
                                                &surface)))
      return 0;
    DWORD colour = 0;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(m_pd3dDevice->GetFrontBuffer(surface)) &&
        SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      // Pitch counts bytes, so the row is found on a byte pointer before x indexes 32-bit pixels:
      // with Pitch 2000 and y 187 the row starts 374000 bytes in.
      colour = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
      surface->UnlockRect();
    }
    surface->Release();
    return colour;
  }

 protected:
  IDirect3D8* CreateDirect3D() override {
    held = Direct3DCreate8(D3D_SDK_VERSION);
    if (held) held->AddRef();
    return held;
  }
  HRESULT InitDeviceObjects() override {
    return m_pd3dDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pTexture);
  }
  // Each device reset calls this once, and the minimise test expects the count to rise by exactly
  // one.
  HRESULT RestoreDeviceObjects() override {
    ++restores;
    HRESULT hr = m_pd3dDevice->CreateVertexBuffer(4 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, kFvf,
                                                  D3DPOOL_DEFAULT, &m_pVB);
    if (FAILED(hr)) return hr;
    // The quad is half the back buffer wide: with width 500, w is 250, so PixelAt(125, …) lands
    // inside it and PixelAt(375, …) outside.
    const float w = static_cast<float>(m_BackBufferDesc.Width) * 0.5f;
    const float h = static_cast<float>(m_BackBufferDesc.Height);
    // In strip order (top-left, top-right, bottom-left, bottom-right) the two triangles cover the
    // rectangle; z 0.5 passes the depth test against the cleared 1.0.
    const ColourVertex quad[4] = {{0, 0, 0.5f, 1, kQuad}, {w, 0, 0.5f, 1, kQuad}, {0, h, 0.5f, 1, kQuad},
                                  {w, h, 0.5f, 1, kQuad}};
    BYTE* data = nullptr;
    // A size of 0 locks the whole buffer.
    if (FAILED(hr = m_pVB->Lock(0, 0, &data, 0))) return hr;
    std::memcpy(data, quad, sizeof(quad));
    m_pVB->Unlock();
    // With lighting off the diffuse colour is drawn as given; with culling off the triangles'
    // winding does not matter.
    m_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return S_OK;
  }
  // The default-pool buffer has to be gone before a reset; RestoreDeviceObjects makes it again
  // afterwards.
  HRESULT InvalidateDeviceObjects() override {
    if (m_pVB) m_pVB->Release();
    m_pVB = nullptr;
    return S_OK;
  }
  HRESULT DeleteDeviceObjects() override {
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    return S_OK;
  }
  HRESULT FrameMove() override {
    ++frames;
    if (onFrame) onFrame(*this);
    return S_OK;
  }
  HRESULT Render() override {
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    // A failed BeginScene still returns S_OK, so the loop goes on and the frame shows only the
    // clear colour.
    if (FAILED(m_pd3dDevice->BeginScene())) return S_OK;
    m_pd3dDevice->SetVertexShader(kFvf);
    m_pd3dDevice->SetStreamSource(0, m_pVB, sizeof(ColourVertex));
    m_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    m_pd3dDevice->EndScene();
    return S_OK;
  }
  // The keys test ends Run through this: Escape posts WM_CLOSE.
  HRESULT OnEscapeKey() override {
    PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    return S_OK;
  }

 private:
  IDirect3DVertexBuffer8* m_pVB = nullptr;
  IDirect3DTexture8* m_pTexture = nullptr;
};

// Each channel may differ by up to 8, which allows for rounding in the software rasteriser:
// 0xFF204080 and 0xFF21407F count as near.
bool Near(DWORD a, DWORD b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > 8) return false;
  }
  return true;
}

class RealDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // The tests are skipped without an X display; the windowed and no-dialog switches are always
    // set, but the software-GL switch only when it is not already set.
    if (!display || !*display) GTEST_SKIP() << "needs a display (the tests run under Xvfb)";
    setenv("VANTOREL_WINDOWED", "1", 1);
    setenv("VANTOREL_NO_DIALOGS", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    WindowResetAll();
    // Real SDL windows are used rather than virtual ones, so that drawing reaches a real OpenGL
    // context.
    WindowUseVirtualWindows(false);
  }
  void TearDown() override { WindowResetAll(); }

  // Draws one frame and checks that the left half is the quad and the right the clear colour.
  static void ExpectPicture(CDrawApp& app, UINT width, UINT height) {
    // The frame is rendered first so the front buffer that PixelAt reads holds it.
    ASSERT_EQ(S_OK, app.Render3DEnvironment());
    ASSERT_EQ(width, app.m_BackBufferDesc.Width);
    ASSERT_EQ(height, app.m_BackBufferDesc.Height);
    EXPECT_PRED2(Near, kQuad, app.PixelAt(width / 4, height / 2));
    EXPECT_PRED2(Near, kClear, app.PixelAt(width * 3 / 4, height / 2));
    // The two corners check that the quad reaches the top-left edge and that the clear colour
    // reaches the far corner.
    EXPECT_PRED2(Near, kQuad, app.PixelAt(0, 0));
    EXPECT_PRED2(Near, kClear, app.PixelAt(width - 1, height - 1));
  }
};

TEST_F(RealDeviceTest, DrawsTogglesResetsAndClosesClean) {
  CDrawApp app;
  ASSERT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  ASSERT_NE(nullptr, WindowGetSdlWindow(app.m_hWnd));
  ASSERT_TRUE(app.m_bWindowed);
  ExpectPicture(app, 500, 375);

  ASSERT_EQ(S_OK, app.ToggleFullscreen());
  ASSERT_FALSE(app.m_bWindowed);
  // The test expects a 640 x 480 back buffer in full screen.
  ExpectPicture(app, 640, 480);

  ASSERT_EQ(S_OK, app.ToggleFullscreen());
  ASSERT_TRUE(app.m_bWindowed);
  ExpectPicture(app, 500, 375);
  RECT client;
  GetClientRect(app.m_hWnd, &client);
  EXPECT_EQ(500, client.right);

  // A resize resets the device, which runs InvalidateDeviceObjects and then RestoreDeviceObjects,
  // and the picture must survive it.
  ASSERT_EQ(S_OK, app.Resize3DEnvironment());
  ExpectPicture(app, 500, 375);

  const HWND window = app.m_hWnd;
  SendMessage(window, WM_CLOSE, 0, 0);
  // SendMessage handles WM_CLOSE before returning, so the window and the device are already gone
  // here.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, app.m_pd3dDevice);
  ASSERT_NE(nullptr, app.held);
  EXPECT_EQ(0u, app.held->Release());  // no device (and so no device object) outlived the close
}

TEST_F(RealDeviceTest, HundredTogglesAndResetsLeakNothing) {
  CDrawApp app;
  ASSERT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  for (int i = 0; i < 100; ++i) {
    // Each group of three is toggle, toggle, reset; 67 of the 100 steps are toggles, an odd
    // number, so the loop ends in full screen and the toggle below brings the window back.
    if (i % 3 == 2) {
      ASSERT_EQ(S_OK, app.Resize3DEnvironment()) << i;
    } else {
      ASSERT_EQ(S_OK, app.ToggleFullscreen()) << i;
    }
    ASSERT_EQ(S_OK, app.Render3DEnvironment()) << i;
  }
  if (!app.m_bWindowed) {
    ASSERT_EQ(S_OK, app.ToggleFullscreen());
  }
  ExpectPicture(app, 500, 375);
  SendMessage(app.m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, app.held->Release());
}

TEST_F(RealDeviceTest, KeysFromTheWindowDriveTheLoop) {
  CDrawApp app;
  ASSERT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  const Uint32 id = SDL_GetWindowID(WindowGetSdlWindow(app.m_hWnd));
  auto key = [id](Uint32 type, SDL_Scancode sc, Uint16 mod) {
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  static bool wasFullScreen;
  // Being static, the flag is reset on each run; it is set at frame 8, after the Alt+Enter pushed
  // at frame 3 has been handled.
  wasFullScreen = false;
  app.onFrame = [&key](CDrawApp& a) {
    if (a.frames == 3) {  // Alt+Enter
      key(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
      key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
      key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
      key(SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE);
    }
    if (a.frames == 8) {
      wasFullScreen = !a.m_bWindowed;
      key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE);  // the program closes on Escape
      key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_NONE);
    }
    if (a.frames > 200) PostMessage(a.m_hWnd, WM_CLOSE, 0, 0);  // a safety net
  };
  EXPECT_EQ(0, app.Run());
  EXPECT_TRUE(wasFullScreen);
  // Fewer than 50 frames shows that Escape ended the loop and the safety net at frame 200 did not.
  EXPECT_LT(app.frames, 50);
  EXPECT_EQ(0u, app.held->Release());
}

void PushWindowEvent(Uint32 windowId, Uint8 event) {
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId;
  e.window.event = event;
  SDL_PushEvent(&e);
}

TEST_F(RealDeviceTest, MinimiseLosesTheDeviceRestoreResetsItAndMouseMotionArrives) {
  CDrawApp app;
  ASSERT_EQ(S_OK, app.Create(GetModuleHandle(nullptr)));
  // Being static, these are reachable from the capture-less lambda and stay valid for the whole
  // Run.
  static Uint32 id;
  static int restoresBefore, closedAt;
  id = SDL_GetWindowID(WindowGetSdlWindow(app.m_hWnd));
  restoresBefore = closedAt = 0;
  app.onFrame = [](CDrawApp& a) {
    if (a.frames == 3) {
      restoresBefore = a.restores;
      PushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
      PushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
    }
    // The display's pointer is shared with other programs: a real motion read in the same
    // pump replaces ours, as only the latest unread motion is kept. Ours goes again each
    // frame until it is seen; then the title bar's close button.
    if (a.frames >= 3 && !closedAt) {
      const bool moved = std::any_of(a.seen.begin(), a.seen.end(), [](const std::pair<UINT, LPARAM>& m) {
        // MAKELPARAM packs x 10 into the low word and y 20 into the high word, matching the motion
        // pushed below.
        return m.first == WM_MOUSEMOVE && m.second == MAKELPARAM(10, 20);
      });
      if (moved) {
        PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
        closedAt = a.frames;
      } else {
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = id;
        motion.motion.x = 10;
        motion.motion.y = 20;
        SDL_PushEvent(&motion);
      }
    }
    if (a.frames == 300) PostMessage(a.m_hWnd, WM_CLOSE, 0, 0);  // a safety net
  };
  EXPECT_EQ(0, app.Run());
  EXPECT_EQ(restoresBefore + 1, app.restores);  // reset once after the restore, no frame lost for good
  EXPECT_NE(0, closedAt) << "mouse motion never arrived as WM_MOUSEMOVE at the point it was made";
  if (closedAt) {
    // A close handled at once leaves no frame after the one that pushed it.
    EXPECT_EQ(closedAt, app.frames) << "the window's close button did not end the program";
  }
  bool sizedMinimised = false, cursorAsked = false;
  for (const auto& m : app.seen) {
    // A WM_SIZE with lParam 0 reports zero width and height, which is what a minimise sends.
    sizedMinimised |= m.first == WM_SIZE && m.second == 0;
    // The high word of WM_SETCURSOR's lParam carries the mouse message that asked for the cursor.
    cursorAsked |= m.first == WM_SETCURSOR && HIWORD(m.second) == WM_MOUSEMOVE;
  }
  EXPECT_TRUE(sizedMinimised);
  EXPECT_TRUE(cursorAsked);
  EXPECT_EQ(0u, app.held->Release());
}

}  // namespace
