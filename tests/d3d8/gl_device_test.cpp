// The OpenGL device under a real (virtual) display: frames are rendered and read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl_device.h"
#include "platform/d3d8/gl_functions.h"
#include "platform/d3d8/gl_window_bridge.h"
#include "platform/d3d8/memory_resources.h"
#include "tests/support/back_buffer_pixels.h"
#include "tests/support/gl_test_window.h"

namespace {

// Laid out as the tests pass it, with stride sizeof(ScreenVertex): a screen position in pixels
// with rhw, a diffuse colour, then one pair of texture coordinates.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// Seven four-byte fields with no padding (four floats, one D3DCOLOR, two floats) make 28, the
// stride the device is given.
static_assert(sizeof(ScreenVertex) == 28, "pre-transformed vertices are 28 bytes");

// Position and normal only, 24 bytes, matching D3DFVF_XYZ | D3DFVF_NORMAL in the lighting tests.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

// One window serves the whole suite, while each test gets a fresh Direct3D object and a 64x64
// windowed device on it. Every test must release what it creates, so that TearDown sees both
// reference counts reach zero.
class GLDeviceTest : public ::testing::Test {
 protected:
  // Created once, before any SetUp runs; when the window is not open, SetUp skips each test.
  static void SetUpTestSuite() { window = new GLTestWindow("d3d8 test", 320, 240); }
  // Deleted after the last test, and reset to null so that no dangling pointer is left.
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  static HWND Hwnd() { return window->Hwnd(); }

  void SetUp() override {
    // Without a display the test is skipped rather than failed, and SDL_GetError supplies the
    // reason. d3d and device then stay null, which TearDown relies on.
    if (!window->IsOpen()) GTEST_SKIP() << "no display: " << SDL_GetError();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    // A 64x64 back buffer in the 320x240 window; every pixel index in the tests assumes this size
    // unless a test resets it.
    params = WindowedPresentParams(Hwnd(), 64, 64);
    // Software vertex processing on the HAL device. An ASSERT failure here ends the test with
    // device still null.
    ASSERT_EQ(S_OK, d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, Hwnd(),
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device));
  }

  // Release returning zero shows that no test leaked a reference. The null checks cover skipped
  // tests and tests that release the device themselves.
  void TearDown() override {
    if (device) {
      EXPECT_EQ(0u, device->Release());
    }
    if (d3d) {
      EXPECT_EQ(0u, d3d->Release());
    }
  }

  // Reads the whole back buffer; pixels[y][x], row 0 at the top.
  std::vector<std::vector<Pixel>> ReadBack() { return ReadBackPixels(device); }

  // Compares only red, green and blue, each within a tolerance (3 by default) that absorbs
  // rounding in blending, filtering and lighting; where labels the pixel in failure messages.
  static void ExpectColor(const Pixel& p, int r, int g, int b, const char* where, int tolerance = 3) {
    EXPECT_NEAR(r, p.r, tolerance) << where;
    EXPECT_NEAR(g, p.g, tolerance) << where;
    EXPECT_NEAR(b, p.b, tolerance) << where;
  }

  // Creates a one-level managed texture and fills it texel by texel in row order: from words16
  // when words32 is empty, otherwise from words32. The chosen vector must hold width*height
  // entries. EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function.
  IDirect3DTexture8* MakeTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<WORD>& words16,
                                 const std::vector<DWORD>& words32) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(S_OK, device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(S_OK, texture->LockRect(0, &locked, nullptr, 0));
    // Two bytes per texel when words32 is empty, four otherwise; the format argument is not
    // consulted, so it must agree with the vector given.
    const size_t size = words32.empty() ? 2 : 4;
    const BYTE* source = words32.empty() ? reinterpret_cast<const BYTE*>(words16.data())
                                         : reinterpret_cast<const BYTE*>(words32.data());
    // Rows are addressed through Pitch, which may be wider than width*size, so the source cannot
    // be copied as one block.
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x) {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        // Example: with width 2 and size 4, texel (1,1) comes from source offset (1*2+1)*4 = 12
        // and goes to byte 4 of row 1.
        std::memcpy(row + x * size, source + (static_cast<size_t>(y) * width + x) * size, size);
      }
    // The caller owns the returned reference and must Release it before TearDown checks the
    // device's count.
    texture->UnlockRect(0);
    return texture;
  }

  // Shared by all tests in the suite and defined below with a null start.
  static GLTestWindow* window;
  IDirect3D8* d3d = nullptr;
  // Null until SetUp creates it, and set back to null by a test that releases the device itself,
  // so that TearDown skips it.
  IDirect3DDevice8* device = nullptr;
  // Kept so that tests can copy and alter it for Reset, or pass it again unchanged.
  D3DPRESENT_PARAMETERS params;
};

GLTestWindow* GLDeviceTest::window = nullptr;

}  // namespace

// Checks what the adapter reports: one adapter; six modes split evenly between two formats, at
// three widths; fixed-function caps with no vertex shaders; and which device types and formats it
// accepts.
TEST_F(GLDeviceTest, AdapterReportsVirtualModesAndFixedFunctionCaps) {
  ASSERT_EQ(1u, d3d->GetAdapterCount());
  ASSERT_EQ(6u, d3d->GetAdapterModeCount(0));
  int x8 = 0, r5 = 0;
  for (UINT i = 0; i < 6; ++i) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(S_OK, d3d->EnumAdapterModes(0, i, &mode));
    x8 += mode.Format == D3DFMT_X8R8G8B8;
    r5 += mode.Format == D3DFMT_R5G6B5;
    EXPECT_TRUE(mode.Width == 640 || mode.Width == 800 || mode.Width == 1024);
  }
  EXPECT_EQ(3, x8);
  EXPECT_EQ(3, r5);
  D3DCAPS8 caps;
  ASSERT_EQ(S_OK, device->GetDeviceCaps(&caps));
  EXPECT_EQ(0u, caps.VertexShaderVersion);
  EXPECT_GE(caps.MaxActiveLights, 8u);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
  EXPECT_EQ(S_OK, d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE));
  // A REF device type is refused for this format pair.
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE));
  EXPECT_EQ(S_OK, d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16));
  // D16 depth is accepted with X8R8G8B8, while D15S1 is reported unavailable as a depth-stencil
  // surface.
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                                        D3DRTYPE_SURFACE, D3DFMT_D15S1));
  // An SDK version argument of 120 makes Direct3DCreate8 return null instead of an object.
  EXPECT_EQ(nullptr, Direct3DCreate8(120));
}

// A full clear sets colour and depth; a second clear with one rectangle recolours only that
// rectangle.
TEST_F(GLDeviceTest, ClearFillsTheViewportAndRectangles) {
  ASSERT_EQ(S_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 20, 200), 1.0f, 0));
  // D3DRECT is x1, y1, x2, y2 with the right and bottom edges exclusive, so red covers x 0..7 and
  // y 0..3. The pixels at [3][7] and [4][7] check this from both sides.
  const D3DRECT rect = {0, 0, 8, 4};
  ASSERT_EQ(S_OK, device->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0));
  auto pixels = ReadBack();
  // One row per back-buffer line: 64 rows for the 64x64 buffer.
  ASSERT_EQ(64u, pixels.size());
  ExpectColor(pixels[40][40], 10, 20, 200, "cleared");
  ExpectColor(pixels[0][0], 255, 0, 0, "top-left rectangle");
  ExpectColor(pixels[3][7], 255, 0, 0, "rectangle corner");
  ExpectColor(pixels[4][7], 10, 20, 200, "below the rectangle");
  EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

// Two triangles with normals toward the viewer come from one vertex buffer. The clockwise one is
// lit by a directional light plus the ambient state; the counter-clockwise one is culled.
TEST_F(GLDeviceTest, LitTriangleFromVertexBufferFacesTheLight) {
  // In normalised coordinates, clockwise on screen: Direct3D's front face.
  const LitVertex front[3] = {{-0.8f, 0.1f, 0.5f, 0, 0, -1}, {0.0f, 0.9f, 0.5f, 0, 0, -1}, {0.8f, 0.1f, 0.5f, 0, 0, -1}};
  // The same in the lower half, counter-clockwise: culled by default.
  const LitVertex back[3] = {{-0.8f, -0.9f, 0.5f, 0, 0, -1}, {0.8f, -0.9f, 0.5f, 0, 0, -1}, {0.0f, -0.1f, 0.5f, 0, 0, -1}};
  IDirect3DVertexBuffer8* buffer = nullptr;
  // Room for six LitVertex entries, the front triangle then the back one, read with stride
  // sizeof(LitVertex).
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(sizeof front + sizeof back, D3DUSAGE_WRITEONLY,
                                             D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &buffer));
  BYTE* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  ASSERT_EQ(S_OK, buffer->Lock(0, 0, &data, 0));
  std::memcpy(data, front, sizeof front);
  std::memcpy(data + sizeof front, back, sizeof back);
  buffer->Unlock();

  D3DMATERIAL8 material = {};
  material.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
  material.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};  // away from the viewer, onto the triangle

  // Depth is cleared to 1, so the triangles at z 0.5 pass the default depth test.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
  ASSERT_EQ(S_OK, device->BeginScene());
  device->SetMaterial(&material);
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  // The ambient state 64 scales the material's blue ambient of 1.0, giving the 64 in blue. For
  // diffuse, the normal (0,0,-1) against the reversed light direction (0,0,-1) gives a dot product
  // of 1, so red is 1 * 1 * 255.
  device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(64, 64, 64));
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  device->SetStreamSource(0, buffer, sizeof(LitVertex));
  // Two primitives from vertex 0 cover both triangles; the second is dropped by the default
  // counter-clockwise culling.
  ASSERT_EQ(S_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2));
  ASSERT_EQ(S_OK, device->EndScene());
  // Unbinding the stream drops the device's reference, so the buffer's own Release can reach zero.
  device->SetStreamSource(0, nullptr, 0);
  EXPECT_EQ(0u, buffer->Release());

  // The front triangle spans rows about 3..28 and the culled one rows 35..60, so row 20 and row 48
  // at column 32 fall inside each; pixel (2,2) is outside both.
  auto pixels = ReadBack();
  // Full diffuse red plus a quarter of the blue ambient material.
  ExpectColor(pixels[20][32], 255, 0, 64, "lit front face, upper half");
  ExpectColor(pixels[48][32], 0, 0, 0, "culled back face, lower half");
  ExpectColor(pixels[2][2], 0, 0, 0, "outside");
}

// The same light and a specular material are drawn twice, first with specular off and then on. Red
// stays at half the diffuse; green appears only in the second pass.
TEST_F(GLDeviceTest, SpecularHighlightOnlyWhileSpecularIsEnabled) {
  const LitVertex tri[3] = {{-0.8f, -0.8f, 0.5f, 0, 0, -1}, {0.0f, 0.8f, 0.5f, 0, 0, -1}, {0.8f, -0.8f, 0.5f, 0, 0, -1}};
  D3DMATERIAL8 material = {};
  material.Diffuse = {0.5f, 0.0f, 0.0f, 1.0f};
  material.Specular = {0.0f, 1.0f, 0.0f, 1.0f};
  material.Power = 1.0f;
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};  // from behind the viewer, straight onto the triangle
  // Each pass clears and sets all state again, so D3DRS_SPECULARENABLE is the only difference
  // between the two.
  for (BOOL specular : {FALSE, TRUE}) {
    SCOPED_TRACE(specular ? "specular on" : "specular off");
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    ASSERT_EQ(S_OK, device->BeginScene());
    device->SetMaterial(&material);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, specular);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVertex)));
    ASSERT_EQ(S_OK, device->EndScene());
    auto pixels = ReadBack();
    // The diffuse half red always; the green highlight (seen from the eye, a little off
    // the mirror direction) only with specular on.
    const Pixel& p = pixels[40][32];
    // Material diffuse 0.5 times white light, with a dot product of 1, gives 0.5 * 255 ≈ 128 in
    // both passes.
    EXPECT_NEAR(128, p.r, 3);
    // Power 1 gives a broad highlight, so this pixel still exceeds 150 green. With specular off,
    // green must be exactly 0, since neither the diffuse nor the ambient terms carry any.
    if (specular)
      EXPECT_GT(p.g, 150);
    else
      EXPECT_EQ(0, p.g);
    EXPECT_EQ(0, p.b);
  }
}

// Two triangles cover the same lower-left half: green at z 0.3, then red at z 0.6. With depth
// testing on by default, the later and farther red must not overwrite the green.
TEST_F(GLDeviceTest, DepthTestKeepsTheNearerTriangle) {
  struct ColorVertex {
    float x, y, z;
    D3DCOLOR color;
  };
  // Coordinates are given directly in the normalised range and rely on the default transforms.
  const ColorVertex tris[6] = {
      {-1, -1, 0.3f, D3DCOLOR_XRGB(0, 255, 0)}, {-1, 1, 0.3f, D3DCOLOR_XRGB(0, 255, 0)}, {1, -1, 0.3f, D3DCOLOR_XRGB(0, 255, 0)},
      {-1, -1, 0.6f, D3DCOLOR_XRGB(255, 0, 0)}, {-1, 1, 0.6f, D3DCOLOR_XRGB(255, 0, 0)}, {1, -1, 0.6f, D3DCOLOR_XRGB(255, 0, 0)},
  };
  // Colour 0 is black, and depth 1 lets both triangles through until they are compared with each
  // other.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // Lighting is off so that the per-vertex diffuse colours are used as given, and culling is off
  // so that winding plays no part.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tris, sizeof(ColorVertex)));
  auto pixels = ReadBack();
  // Column 10 and row 40 map to about (-0.69, -0.25) in normalised coordinates, inside the
  // triangle, where x + y < 0.
  ExpectColor(pixels[40][10], 0, 255, 0, "nearer triangle wins");
}

// Draws two textured screen-space quads: an alpha-tested 2x2 texture whose transparent half leaves
// the blue clear colour, then a half-transparent 1x1 texture blended over blue.
TEST_F(GLDeviceTest, PreTransformedTexturedQuadWithAlphaTestAndBlend) {
  // Left column opaque green, right column fully transparent.
  IDirect3DTexture8* keyed = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {}, {0xFF00FF00u, 0x0000FF00u, 0xFF00FF00u, 0x0000FF00u});
  // Half-transparent red in 4-4-4-4.
  IDirect3DTexture8* glass = MakeTexture(1, 1, D3DFMT_A4R4G4B4, {0x8F00}, {});

  // Builds a quad in pixel coordinates from two triangles, vertex order a, b, c then b, d, c, with
  // z 0.5, rhw 1 and texture coordinates 0..1 across it.
  auto quad = [](float left, float top, float right, float bottom, D3DCOLOR color, std::vector<ScreenVertex>* out) {
    const ScreenVertex a = {left, top, 0.5f, 1.0f, color, 0, 0}, b = {right, top, 0.5f, 1.0f, color, 1, 0};
    const ScreenVertex c = {left, bottom, 0.5f, 1.0f, color, 0, 1}, d = {right, bottom, 0.5f, 1.0f, color, 1, 1};
    out->insert(out->end(), {a, b, c, b, d, c});
  };
  std::vector<ScreenVertex> first, second;
  // 32x32 pixels for the 2x2 texture, so texel column 0 covers x 8..23 and column 1 covers x
  // 24..39. The white vertex colour leaves the texel colours unchanged under the default stage 0
  // modulation.
  quad(8, 8, 40, 40, 0xFFFFFFFFu, &first);
  // 16x16 pixels at 44..59, apart from the first quad, so the blend meets only the clear colour.
  quad(44, 44, 60, 60, 0xFFFFFFFFu, &second);

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  ASSERT_EQ(S_OK, device->BeginScene());
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // With reference 8 and GREATEREQUAL, alpha 0 fails and is discarded before blending, while the
  // glass alpha of about 136 passes.
  device->SetRenderState(D3DRS_ALPHAREF, 8);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetVertexShader(0x144);
  device->SetTexture(0, keyed);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, first.data(), sizeof(ScreenVertex)));
  device->SetTexture(0, glass);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, second.data(), sizeof(ScreenVertex)));
  ASSERT_EQ(S_OK, device->EndScene());
  // Unbinding stage 0 drops the device's references, so each texture's Release can reach zero.
  device->SetTexture(0, nullptr);
  EXPECT_EQ(0u, keyed->Release());
  EXPECT_EQ(0u, glass->Release());

  auto pixels = ReadBack();
  // The quad spans x 8..39. Column 12 reads the opaque left texel and column 36 the transparent
  // right one; row 7 and column 40 check that the edges lie at 8 and 40.
  ExpectColor(pixels[20][12], 0, 255, 0, "opaque texels");
  ExpectColor(pixels[20][36], 0, 0, 255, "transparent texels are tested away");
  ExpectColor(pixels[8][8], 0, 255, 0, "first pixel of the quad");
  ExpectColor(pixels[7][8], 0, 0, 255, "above the quad");
  ExpectColor(pixels[8][40], 0, 0, 255, "right of the quad");
  // A 4-bit alpha of 8 is 8/15 ≈ 0.53, so red is 255 * 0.53 ≈ 136 and blue is 255 * 0.47 ≈ 119.
  // Tolerance 4 allows for rounding when the 4-bit values are widened.
  ExpectColor(pixels[50][50], 136, 0, 119, "half-transparent red over blue", 4);
}

// The left half is drawn with a grey texture and the right half with none. Stage 0 modulates
// texture and diffuse either way, so the right half shows what an unbound stage supplies.
TEST_F(GLDeviceTest, UnboundTextureReadsWhiteAndStageZeroModulatesDiffuse) {
  IDirect3DTexture8* grey = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {}, {0xFF808080u});
  // A red 32x64 pixel quad at rhw 1; the right quad is the same shifted 32 pixels.
  std::vector<ScreenVertex> left = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0}, {32, 0, 0, 1, 0xFFFF0000u, 1, 0},
                                    {0, 64, 0, 1, 0xFFFF0000u, 0, 1}, {32, 0, 0, 1, 0xFFFF0000u, 1, 0},
                                    {32, 64, 0, 1, 0xFFFF0000u, 1, 1}, {0, 64, 0, 1, 0xFFFF0000u, 0, 1}};
  std::vector<ScreenVertex> right = left;
  for (auto& v : right) v.x += 32;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->SetVertexShader(0x144);
  device->SetTexture(0, grey);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof(ScreenVertex));
  device->SetTexture(0, nullptr);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, right.data(), sizeof(ScreenVertex));
  EXPECT_EQ(0u, grey->Release());
  auto pixels = ReadBack();
  // Grey 0x80 is 128, and 128 times red 255 / 255 gives 128.
  ExpectColor(pixels[32][16], 128, 0, 0, "grey texture times red diffuse");
  // An unbound stage reads as white, so 1 * 255 keeps the red.
  ExpectColor(pixels[32][48], 255, 0, 0, "no texture: white times red");
}

// Stage state is given to OpenGL only when it changes; each change below must still show.
TEST_F(GLDeviceTest, StageChangesShowFromDrawToDrawAndAfterTheCursor) {
  // Eight 8x8 quads sit side by side at x 0, 8, ... 56. Each is drawn after one state change and
  // checked at row 4, in its middle column.
  IDirect3DTexture8* grey = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {}, {0xFF808080u});
  // Texture coordinates 2..3 lie wholly in the border.
  auto quad = [](float left, float u) {
    const D3DCOLOR red = 0xFFFF0000u;
    // Each quad spans texture coordinates u..u+1 on both axes: with u = 0 the whole grey texel,
    // with u = 2 only the border.
    return std::vector<ScreenVertex>{{left, 0, 0, 1, red, u, u},      {left + 8, 0, 0, 1, red, u + 1, u},
                                     {left, 8, 0, 1, red, u, u + 1},  {left + 8, 0, 0, 1, red, u + 1, u},
                                     {left + 8, 8, 0, 1, red, u + 1, u + 1}, {left, 8, 0, 1, red, u, u + 1}};
  };
  // An ASSERT inside a lambda returns only from the lambda, so a failing draw marks the test
  // failed but the later draws still run.
  auto draw = [this](const std::vector<ScreenVertex>& q) {
    ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q.data(), sizeof(ScreenVertex)));
  };
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->SetVertexShader(0x144);
  device->SetTexture(0, grey);
  draw(quad(0, 0));
  // SELECTARG2 takes the default second argument, the diffuse colour, and drops the texture,
  // giving plain red.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  draw(quad(8, 0));
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00u);
  // The operation and its argument both change before the next draw, and both must reach OpenGL,
  // giving green from the factor.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  draw(quad(16, 0));
  // A second stage replaces the colour with the factor's, then goes off again.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  // Stage 0 selects the texture again, and stage 1 replaces the result with the factor: green
  // again.
  draw(quad(24, 0));
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // With stage 1 disabled, stage 0's texture shows alone: 128 on all channels.
  draw(quad(32, 0));
  // The same texture with two border colours.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
  device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FFu);
  // Coordinates 2..3 sample only the border, and stage 0 still selects the texture, so the border
  // colour is the result. The next draw checks that a change to the border colour alone is picked
  // up.
  draw(quad(40, 2));
  device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FFFFu);
  draw(quad(48, 2));
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  // Wrap addressing and modulation return, so the last quad must match the first.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  draw(quad(56, 0));
  auto pixels = ReadBack();
  ExpectColor(pixels[4][4], 128, 0, 0, "texture times diffuse");
  ExpectColor(pixels[4][12], 255, 0, 0, "diffuse alone");
  ExpectColor(pixels[4][20], 0, 255, 0, "texture factor");
  ExpectColor(pixels[4][28], 0, 255, 0, "second stage");
  ExpectColor(pixels[4][36], 128, 128, 128, "second stage off");
  ExpectColor(pixels[4][44], 0, 0, 255, "first border colour");
  ExpectColor(pixels[4][52], 0, 255, 255, "second border colour");
  ExpectColor(pixels[4][60], 128, 0, 0, "texture times diffuse");

  // The cursor is drawn with texture state of its own; the next draw, unchanged, is not.
  IDirect3DSurface8* arrow = nullptr;
  // A 4x4 image surface serves as the cursor. Its contents are never written, since only the state
  // the cursor leaves behind is checked.
  ASSERT_EQ(S_OK, device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &arrow));
  ASSERT_EQ(S_OK, device->SetCursorProperties(0, 0, arrow));
  EXPECT_EQ(0u, arrow->Release());
  device->ShowCursor(TRUE);
  // Present draws the cursor with texture and stage settings of its own. Afterwards the device's
  // record of what OpenGL holds must still agree, or the next draw would use the cursor's state.
  EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
  device->ShowCursor(FALSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // No stage state is set between this draw and Present, so grey times red can appear only if the
  // device restores its own state itself.
  draw(quad(0, 0));
  device->SetTexture(0, nullptr);
  EXPECT_EQ(0u, grey->Release());
  ExpectColor(ReadBack()[4][4], 128, 0, 0, "texture times diffuse after the cursor");
}

// A DEFAULT-pool buffer that is still alive blocks Reset. Once it is released, Reset succeeds,
// puts render and stage state back to their defaults, and resizes the back buffer and viewport.
TEST_F(GLDeviceTest, ResetNeedsDefaultPoolReleasedAndRestoresDefaults) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  // Six entries of 28 bytes each, in the default pool.
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(28 * 6, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_DEFAULT, &buffer));
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  D3DPRESENT_PARAMETERS next = params;
  next.BackBufferWidth = 32;
  next.BackBufferHeight = 16;
  // Refused while the DEFAULT-pool buffer is outstanding; the device must stay usable, since Reset
  // is called on it again below.
  EXPECT_EQ(D3DERR_INVALIDCALL, device->Reset(&next));
  EXPECT_EQ(0u, buffer->Release());
  ASSERT_EQ(S_OK, device->Reset(&next));
  DWORD value = 0;
  device->GetRenderState(D3DRS_ZENABLE, &value);
  // ZENABLE was set to FALSE and MINFILTER to LINEAR before Reset; both come back as their
  // defaults.
  EXPECT_EQ(static_cast<DWORD>(D3DZB_TRUE), value);
  device->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), value);
  D3DVIEWPORT8 viewport;
  device->GetViewport(&viewport);
  // The viewport follows the new 32x16 back buffer.
  EXPECT_EQ(32u, viewport.Width);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 128, 0), 1.0f, 0);
  auto pixels = ReadBack();
  // ReadBack reflects the new size: 16 rows of 32 pixels.
  ASSERT_EQ(16u, pixels.size());
  ASSERT_EQ(32u, pixels[0].size());
  ExpectColor(pixels[15][31], 0, 128, 0, "new back buffer");
}

// Minimising the window through the bridge call loses the device, and both Present and Reset fail
// while it is minimised. After restoring, the device reports not-reset until Reset succeeds.
TEST_F(GLDeviceTest, MinimisedWindowLosesTheDeviceUntilReset) {
  EXPECT_EQ(S_OK, device->TestCooperativeLevel());
  D3D8SetWindowMinimized(Hwnd(), true);
  EXPECT_EQ(D3DERR_DEVICELOST, device->TestCooperativeLevel());
  EXPECT_EQ(D3DERR_DEVICELOST, device->Present(nullptr, nullptr, nullptr, nullptr));
  // Reset is refused while the window is still minimised, so the device stays lost.
  EXPECT_EQ(D3DERR_DEVICELOST, device->Reset(&params));
  D3D8SetWindowMinimized(Hwnd(), false);
  EXPECT_EQ(D3DERR_DEVICENOTRESET, device->TestCooperativeLevel());
  ASSERT_EQ(S_OK, device->Reset(&params));
  EXPECT_EQ(S_OK, device->TestCooperativeLevel());
  EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

// After Present, the frame appears letterboxed in the window, the right way up, and window
// coordinates map back to back-buffer pixels.
TEST_F(GLDeviceTest, PresentLetterboxesAndMapsMouseBackToTheBackBuffer) {
  // 64x64 into a 320x240 window: a 240x240 view centred horizontally; top half red, bottom half blue.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  const D3DRECT top = {0, 0, 64, 32};
  device->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
  ASSERT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
  // The window's own buffer, as the driver keeps it after the swap (bottom row first); a
  // driver that discards it reads neither colour.
  GLFunctions gl;
  // Load provides entry points such as BindFramebuffer; binding 0 reads the window's default
  // framebuffer, not the device's back buffer.
  ASSERT_TRUE(gl.Load());
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  unsigned char shown[2][4] = {};
  // GL rows count from the bottom: row 219 of 240 is 20 rows from the top, inside the red half,
  // and row 20 is inside the blue half. Column 160 is the centre of the view.
  glReadPixels(160, 219, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown[0]);
  glReadPixels(160, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown[1]);
  // Blue near the top or red near the bottom means the image was flipped.
  EXPECT_FALSE(shown[0][2] > 128 || shown[1][0] > 128) << "the window shows the frame upside down";
  int x = 0, y = 0;
  // The view spans window x 40..279, at 240/64 = 3.75 window pixels per back-buffer pixel: (160 -
  // 40) / 3.75 = 32 and 120 / 3.75 = 32.
  ASSERT_TRUE(D3D8WindowToBackBuffer(Hwnd(), 160, 120, &x, &y));
  EXPECT_EQ(32, x);
  EXPECT_EQ(32, y);
  // The view's top-left corner, window (40, 0), maps to back-buffer (0, 0).
  ASSERT_TRUE(D3D8WindowToBackBuffer(Hwnd(), 40, 0, &x, &y));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
}

// Builds an opaque white 8x8 cursor, then checks hotspot validation, ShowCursor's return value,
// and that the cursor leaves the back buffer untouched.
TEST_F(GLDeviceTest, CursorFromAnImageSurface) {
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(S_OK, device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &surface));
  D3DLOCKED_RECT locked;
  ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, 0));
  // 0xff sets every byte; Pitch * 8 covers all eight rows, including any padding.
  std::memset(locked.pBits, 0xff, static_cast<size_t>(locked.Pitch) * 8);
  surface->UnlockRect();
  // A hotspot x of 8 lies outside the 8-pixel-wide image and is refused.
  EXPECT_EQ(D3DERR_INVALIDCALL, device->SetCursorProperties(8, 0, surface));
  ASSERT_EQ(S_OK, device->SetCursorProperties(1, 1, surface));
  // The count reaching zero right after SetCursorProperties shows the device holds no reference to
  // this surface.
  EXPECT_EQ(0u, surface->Release());
  device->SetCursorPosition(10, 10, 0);
  // ShowCursor returns the previous visibility: FALSE here, since the cursor starts hidden, and
  // TRUE when it is hidden again below.
  EXPECT_FALSE(device->ShowCursor(TRUE));
  EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
  // The cursor goes on the window, not into the back buffer.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ExpectColor(ReadBack()[10][10], 0, 0, 0, "back buffer");
  EXPECT_TRUE(device->ShowCursor(FALSE));
}

// Draws a yellow full-screen quad from vertex and index buffers bound through a recorded state
// block, then tries an indexed draw whose indices run past the index buffer.
TEST_F(GLDeviceTest, IndexedDrawAndStateBlocks) {
  struct ColorVertex {
    float x, y, z;
    D3DCOLOR color;
  };
  const ColorVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFF00u}, {1, 1, 0.5f, 0xFFFFFF00u},
                               {-1, -1, 0.5f, 0xFFFFFF00u}, {1, -1, 0.5f, 0xFFFFFF00u}};
  // Six 16-bit indices form two triangles from the four corners.
  const WORD order[6] = {0, 1, 2, 1, 3, 2};
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb));
  ASSERT_EQ(S_OK, device->CreateIndexBuffer(sizeof order, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib));
  BYTE* data;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, quad, sizeof quad);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, order, sizeof order);
  ib->Unlock();

  DWORD block = 0;
  // Calls between BeginStateBlock and EndStateBlock are recorded into the block; ApplyStateBlock
  // then puts them on the device before the draw.
  device->BeginStateBlock();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->SetStreamSource(0, vb, sizeof(ColorVertex));
  device->SetIndices(ib, 0);
  ASSERT_EQ(S_OK, device->EndStateBlock(&block));
  ASSERT_EQ(S_OK, device->ApplyStateBlock(block));
  EXPECT_EQ(0u, vb->Release());  // the device and the block keep them alive
  EXPECT_EQ(0u, ib->Release());
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // Start index 0 with two triangles reads indices 0..5, over vertices 0..3.
  ASSERT_EQ(S_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2));
  // Start index 3 with two triangles needs indices 3..8, past the six in the buffer, so the draw
  // is refused.
  EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2));
  device->DeleteStateBlock(block);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  auto pixels = ReadBack();
  // The quad spans the whole normalised range, so opposite corners both show yellow (255, 255, 0).
  ExpectColor(pixels[5][5], 255, 255, 0, "top-left");
  ExpectColor(pixels[60][60], 255, 255, 0, "bottom-right");
}

namespace {

// A position plus a diffuse colour, 16 bytes, shared by the tests below.
struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
};

// Two triangles covering the rectangle at depth z.
void AddRect(float left, float bottom, float right, float top, float z, D3DCOLOR color, std::vector<ColorVertex>* out) {
  // Each rectangle adds six vertices in the order a, b, c, b, d, c, as an unindexed triangle list.
  const ColorVertex a = {left, top, z, color}, b = {right, top, z, color};
  const ColorVertex c = {left, bottom, z, color}, d = {right, bottom, z, color};
  out->insert(out->end(), {a, b, c, b, d, c});
}

}  // namespace

// The device draws buffers from its own copies: a lock that rewrites them must show in
// the next draw, and no index may reach past the vertices, whatever the base vertex.
TEST_F(GLDeviceTest, BuffersRedrawAfterALockAndIndicesStayWithinTheVertices) {
  // Twelve vertices: the red rectangle at 0..5 and the green one at 6..11, both covering the whole
  // screen at z 0.5.
  std::vector<ColorVertex> vertices;
  AddRect(-1, -1, 1, 1, 0.5f, 0xFFFF0000u, &vertices);  // red, then green
  AddRect(-1, -1, 1, 1, 0.5f, 0xFF00FF00u, &vertices);
  // Indices 0..5 reach exactly one rectangle; the base vertex given to SetIndices picks which.
  const WORD order[6] = {0, 1, 2, 3, 4, 5};
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(ColorVertex));
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(bytes, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb));
  ASSERT_EQ(S_OK, device->CreateIndexBuffer(sizeof order, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib));
  BYTE* data;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), bytes);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, order, sizeof order);
  ib->Unlock();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->SetStreamSource(0, vb, sizeof(ColorVertex));

  // Sets the base vertex, clears, draws both triangles and returns the centre pixel.
  auto drawnColour = [&](UINT baseVertex) {
    device->SetIndices(ib, baseVertex);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    EXPECT_EQ(S_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2));
    return ReadBack()[32][32];
  };
  ExpectColor(drawnColour(0), 255, 0, 0, "first rectangle");
  // Base 6 shifts indices 0..5 onto vertices 6..11, the green rectangle.
  ExpectColor(drawnColour(6), 0, 255, 0, "base vertex 6");
  // Rewrites the colours of the first six vertices only; the next draw must use these and not the
  // contents seen at the earlier draws.
  vb->Lock(0, sizeof(ColorVertex) * 6, &data, 0);
  for (int v = 0; v < 6; ++v) reinterpret_cast<ColorVertex*>(data)[v].color = 0xFF0000FFu;
  vb->Unlock();
  ExpectColor(drawnColour(0), 0, 0, 255, "after the lock");
  // A read-only lock returns the bytes just written.
  vb->Lock(0, 0, &data, D3DLOCK_READONLY);
  EXPECT_EQ(0xFF0000FFu, reinterpret_cast<ColorVertex*>(data)[5].color);
  vb->Unlock();

  device->SetIndices(ib, 7);  // 7 + 5 is past the twelve vertices
  EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2));
  // At offset 4 bytes with size 2, the third 16-bit index becomes 12, one past the last vertex.
  ib->Lock(4, 2, &data, 0);
  const WORD far = 12;
  std::memcpy(data, &far, 2);
  ib->Unlock();
  device->SetIndices(ib, 0);
  // With index 12 in the first triangle, the draw is refused even at base 0.
  EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2));
  EXPECT_EQ(S_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 3, 1));  // the last three are in reach
  // Unbinding comes first, so each buffer's Release can reach zero.
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  EXPECT_EQ(0u, vb->Release());
  EXPECT_EQ(0u, ib->Release());
}

// Draws through a left-handed view and a perspective projection, checking where the near quads
// land and that a far quad drawn later stays behind them.
TEST_F(GLDeviceTest, LeftHandedCameraAndPerspectiveDepth) {
  // Camera at z = -5 looking along +z; 90 degree field of view, near 1, far 100.
  D3DMATRIX view = {}, projection = {};
  view._11 = view._22 = view._33 = view._44 = 1.0f;
  // A translation of 5 on z puts world z 0 at view depth 5 and world z 1 at depth 6.
  view._43 = 5.0f;
  projection._11 = projection._22 = 1.0f;
  // With _34 = 1, w equals the view depth, and depth = (z * 100/99 - 100/99) / z: 0 at z 1 and 1
  // at z 100. At z 5 it is about 0.81 and at z 6 about 0.84, so the near quads win.
  projection._33 = 100.0f / 99.0f;
  projection._34 = 1.0f;
  projection._43 = -100.0f / 99.0f;
  std::vector<ColorVertex> scene;
  // At depth 5, x 0.5..1.5 becomes 0.1..0.3 normalised, pixels about 35..41 of 64, which contains
  // column 38.
  AddRect(0.5f, -0.5f, 1.5f, 0.5f, 0.0f, D3DCOLOR_XRGB(0, 255, 0), &scene);   // near, right of centre
  // Likewise, y 0.5..1.5 becomes rows about 22..28, which contains row 25; up is toward row 0.
  AddRect(-0.5f, 0.5f, 0.5f, 1.5f, 0.0f, D3DCOLOR_XRGB(0, 0, 255), &scene);   // near, above centre
  // x and y -4..4 at depth 6 become -0.67..0.67, pixels about 11..53, so column 20 is inside and
  // column 2 outside.
  AddRect(-4.0f, -4.0f, 4.0f, 4.0f, 1.0f, D3DCOLOR_XRGB(255, 0, 0), &scene);  // far, drawn last

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 6, scene.data(), sizeof(ColorVertex)));
  auto pixels = ReadBack();
  ExpectColor(pixels[32][38], 0, 255, 0, "near quad on the right");
  ExpectColor(pixels[25][32], 0, 0, 255, "near quad above, in the upper rows");
  ExpectColor(pixels[32][20], 255, 0, 0, "far quad where nothing is nearer");
  ExpectColor(pixels[32][2], 0, 0, 0, "outside the far quad");
}

// A viewport on the top-right quarter limits both a later clear and a draw given in normalised
// coordinates, and a viewport running past the back buffer is refused.
TEST_F(GLDeviceTest, ViewportLimitsDrawingAndClearing) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
  // X 32, Y 0, 32x32, depth 0..1: pixels x 32..63 and y 0..31.
  const D3DVIEWPORT8 viewport = {32, 0, 32, 32, 0.0f, 1.0f};
  ASSERT_EQ(S_OK, device->SetViewport(&viewport));
  const D3DVIEWPORT8 tooBig = {32, 0, 64, 32, 0.0f, 1.0f};
  // 32 + 64 = 96 exceeds the 64-pixel width.
  EXPECT_EQ(D3DERR_INVALIDCALL, device->SetViewport(&tooBig));
  // A clear with no rectangles fills only the current viewport.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  std::vector<ColorVertex> full;
  // Normalised x -1..0 maps to the viewport's left half, pixels 32..47.
  AddRect(-1.0f, -1.0f, 0.0f, 1.0f, 0.5f, D3DCOLOR_XRGB(255, 255, 255), &full);  // left half of the viewport
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, full.data(), sizeof(ColorVertex));
  auto pixels = ReadBack();
  ExpectColor(pixels[16][40], 255, 255, 255, "left half of the viewport");
  ExpectColor(pixels[16][56], 0, 0, 255, "right half of the viewport: cleared only");
  ExpectColor(pixels[16][16], 0, 0, 0, "left of the viewport");
  ExpectColor(pixels[48][48], 0, 0, 0, "below the viewport");
}

// A 4x4 R5G6B5 texture with a full mip chain, level 0 blue and the smaller levels red, is drawn
// magnified with clamping, so only blue may show.
TEST_F(GLDeviceTest, MipmappedSixteenBitTextureWithClampAddressing) {
  IDirect3DTexture8* texture = nullptr;
  // A level count of 0 asks for the full chain, 4x4, 2x2 and 1x1: three levels.
  ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture));
  ASSERT_EQ(3u, texture->GetLevelCount());
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, texture->LockRect(level, &locked, nullptr, 0));
    // 4, 2 and 1 texels per side for levels 0, 1 and 2.
    const UINT size = 4 >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = level == 0 ? 0x001F : 0xF800;
    texture->UnlockRect(level);
  }
  // A quad of 32x32 pixels shows the 4x4 level magnified: level 0 is blue. Coordinates beyond 1 clamp.
  std::vector<ScreenVertex> quad = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},  {32, 0, 0, 1, 0xFFFFFFFFu, 2, 0},
                                    {0, 32, 0, 1, 0xFFFFFFFFu, 0, 2}, {32, 0, 0, 1, 0xFFFFFFFFu, 2, 0},
                                    {32, 32, 0, 1, 0xFFFFFFFFu, 2, 2}, {0, 32, 0, 1, 0xFFFFFFFFu, 0, 2}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->SetVertexShader(0x144);
  device->SetTexture(0, texture);
  // Clamping on both axes repeats the edge texels for coordinates above 1, instead of wrapping
  // back to the start of the texture.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  // Texture coordinates 0..2 over 32 pixels give 4 pixels per texel, which is magnification, so
  // point mip filtering keeps level 0.
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)));
  device->SetTexture(0, nullptr);
  EXPECT_EQ(0u, texture->Release());
  auto pixels = ReadBack();
  ExpectColor(pixels[4][4], 0, 0, 255, "level 0 texel");
  // Pixel 28 has u = 28/32 * 2 ≈ 1.75, beyond 1, so it is clamped to the edge texel.
  ExpectColor(pixels[28][28], 0, 0, 255, "clamped texel");
}

// A point light with its own ambient, at index 18 (above the minimum of eight checked in the
// caps), lights a vertex format that also carries texture coordinates the lighting ignores.
TEST_F(GLDeviceTest, PointLightWithAmbientLightsAMeshVertexFormat) {
  struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  // Normals face the viewer; culling is turned off below, so winding does not matter.
  const MeshVertex tri[3] = {{-0.9f, -0.9f, 0.5f, 0, 0, -1, 0, 0},
                             {0.0f, 0.9f, 0.5f, 0, 0, -1, 0, 0},
                             {0.9f, -0.9f, 0.5f, 0, 0, -1, 0, 0}};
  D3DMATERIAL8 material = {};
  material.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  material.Ambient = {0.0f, 0.0f, 0.5f, 1.0f};
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Ambient = {1.0f, 1.0f, 1.0f, 0.0f};
  // Twenty units toward the viewer, so the direction from each vertex to the light lies close to
  // its normal: for (-0.9, -0.9) the dot product is about 20.5 / 20.54 ≈ 0.998.
  light.Position = {0.0f, 0.0f, -20.0f};
  light.Range = 1000.0f;
  // Constant attenuation 1, with no linear or quadratic terms, leaves the light at full strength
  // within its range.
  light.Attenuation0 = 1.0f;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetMaterial(&material);
  device->SetLight(18, &light);
  device->LightEnable(18, TRUE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  ASSERT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(MeshVertex)));
  device->LightEnable(18, FALSE);
  auto pixels = ReadBack();
  // Green is 1 * 1 * 255 from the diffuse term; blue is the material ambient 0.5 times the light
  // ambient 1, about 128. Tolerance 6 allows for dot products just under 1.
  ExpectColor(pixels[36][32], 0, 255, 128, "diffuse from the point light plus its ambient", 6);
}

// Textures reach OpenGL when they are filled, not at the first draw, and the memory
// copy goes; locks read the pixels back, and a texture outliving its device keeps them.
TEST_F(GLDeviceTest, AFilledTextureIsInOpenGLAtOnceAndKeptOnlyThere) {
  // Eight ARGB texels, including partly and fully transparent ones, so that the alpha channel is
  // checked too.
  const std::vector<DWORD> texels = {0xFF102030u, 0xFF405060u, 0x80708090u, 0x00A0B0C0u,
                                     0xFFFFFFFFu, 0xFF000000u, 0xFF00FF00u, 0xFFFF0000u};
  IDirect3DTexture8* texture = MakeTexture(4, 2, D3DFMT_A8R8G8B8, {}, texels);
  // AsMemoryTexture gives the implementation object, whose glName is the OpenGL texture, non-zero
  // once the texture has been filled.
  CMemoryTexture* memory = AsMemoryTexture(texture);
  ASSERT_NE(nullptr, memory);
  ASSERT_NE(0u, memory->glName);
  // MakeTexture's unlock already left level 0 without a memory copy.
  EXPECT_FALSE(memory->HasPixels(0));
  // Reads level 0 back from OpenGL as RGBA bytes and reassembles ARGB for comparison; pack
  // alignment 1 keeps the rows tightly packed.
  auto expectInOpenGL = [&](size_t index, DWORD argb) {
    std::vector<BYTE> rgba(texels.size() * 4);
    glBindTexture(GL_TEXTURE_2D, memory->glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const BYTE* texel = &rgba[index * 4];
    // GL returns the bytes as R, G, B, A: byte 3 becomes the top byte, byte 0 the red byte and
    // byte 2 the low blue byte.
    EXPECT_EQ(argb, DWORD(texel[3]) << 24 | DWORD(texel[0]) << 16 | DWORD(texel[1]) << 8 | texel[2]) << index;
  };
  for (size_t i = 0; i < texels.size(); ++i) expectInOpenGL(i, texels[i]);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(S_OK, texture->GetLevelDesc(0, &desc));
  // 4 wide * 2 high * 4 bytes = 32.
  EXPECT_EQ(4u * 2u * 4u, desc.Size);
  EXPECT_EQ(4u, desc.Width);

  // A partial lock sees what is there; what it writes reaches OpenGL at the unlock.
  D3DLOCKED_RECT locked;
  const RECT one = {1, 1, 2, 2};
  // The rect covers texel (1,1), which in a 4-wide texture is index 1*4 + 1 = 5; pBits points at
  // it.
  ASSERT_EQ(S_OK, texture->LockRect(0, &locked, &one, 0));
  // The lock shows texel 5's value even though no memory copy was held.
  EXPECT_EQ(texels[5], *static_cast<DWORD*>(locked.pBits));
  *static_cast<DWORD*>(locked.pBits) = 0xFF0000FFu;
  ASSERT_EQ(S_OK, texture->UnlockRect(0));
  // After the unlock there is again no memory copy; the write is already in OpenGL.
  EXPECT_FALSE(memory->HasPixels(0));
  expectInOpenGL(5, 0xFF0000FFu);
  // Texel 4, beside it, is untouched by the partial write.
  expectInOpenGL(4, texels[4]);

  // The device goes first (it reports the texture still referenced).
  EXPECT_EQ(0u, device->Release());
  // Cleared so that TearDown does not release the device a second time.
  device = nullptr;
  // With the device gone, a read-only lock still returns every texel, including the one written at
  // index 5.
  ASSERT_EQ(S_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
  const DWORD* pixels = static_cast<const DWORD*>(locked.pBits);
  EXPECT_EQ(texels[0], pixels[0]);
  EXPECT_EQ(0xFF0000FFu, pixels[5]);
  EXPECT_EQ(texels[7], pixels[7]);
  texture->UnlockRect(0);
  EXPECT_EQ(0u, texture->Release());
}

// Vertical sync is on by default, windowed and full screen; VANTOREL_NO_VSYNC=1 (set
// for every test) turns it off, as does immediate presentation in full screen.
TEST_F(GLDeviceTest, VerticalSyncUnlessTheEnvironmentTurnsItOff) {
  // The variable is saved here and restored at the end, so later tests keep the environment as it
  // was.
  const char* current = std::getenv("VANTOREL_NO_VSYNC");
  const std::string saved = current ? current : "";
  // Zero-initialised parameters mean full screen unless Windowed is set, with a presentation
  // interval of 0, the default.
  D3DPRESENT_PARAMETERS windowed = {}, fullScreen = {}, immediate = {};
  windowed.Windowed = TRUE;
  immediate.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // POSIX setenv with 1 as the third argument overwrites any existing value.
  unsetenv("VANTOREL_NO_VSYNC");
  EXPECT_TRUE(CGLDevice::WantsVerticalSync(windowed));
  EXPECT_TRUE(CGLDevice::WantsVerticalSync(fullScreen));
  EXPECT_FALSE(CGLDevice::WantsVerticalSync(immediate));
  // Only the value 1 turns sync off; 0 leaves it on.
  setenv("VANTOREL_NO_VSYNC", "0", 1);
  EXPECT_TRUE(CGLDevice::WantsVerticalSync(windowed));
  setenv("VANTOREL_NO_VSYNC", "1", 1);
  EXPECT_FALSE(CGLDevice::WantsVerticalSync(windowed));
  EXPECT_FALSE(CGLDevice::WantsVerticalSync(fullScreen));
  if (current)
    setenv("VANTOREL_NO_VSYNC", saved.c_str(), 1);
  else
    unsetenv("VANTOREL_NO_VSYNC");
}

// The colour blend pairs the menus draw their backdrops and buttons with.
TEST_F(GLDeviceTest, ColourBlendFactorsTakeTheSourceColourAndItsComplement) {
  // The colour channels are red 64, green 128 and blue 255, drawn over the cleared destination of
  // 200, 100, 40.
  const D3DCOLOR color = 0xFF4080FFu;
  std::vector<ScreenVertex> left = {{0, 0, 0, 1, color, 0, 0},  {32, 0, 0, 1, color, 1, 0},
                                    {0, 64, 0, 1, color, 0, 1}, {32, 0, 0, 1, color, 1, 0},
                                    {32, 64, 0, 1, color, 1, 1}, {0, 64, 0, 1, color, 0, 1}};
  std::vector<ScreenVertex> right = left;
  for (auto& v : right) v.x += 32;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 100, 40), 1.0f, 0);
  device->SetVertexShader(0x144);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Source times source colour plus destination times its complement. Red: 64*64/255 ≈ 16 plus
  // 200*191/255 ≈ 150 gives 166. Green: 128*128/255 ≈ 64 plus 100*127/255 ≈ 50 gives 114. Blue:
  // 255 plus 0.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof(ScreenVertex));
  // Source plus destination times source colour. Red: 64 + 200*64/255 ≈ 114. Green: 128 +
  // 100*128/255 ≈ 178. Blue: 255 + 40 is clamped to 255.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, right.data(), sizeof(ScreenVertex));
  auto pixels = ReadBack();
  ExpectColor(pixels[32][16], 166, 114, 255, "source times source plus destination times inverse source");
  ExpectColor(pixels[32][48], 114, 178, 255, "source plus destination times source");
}
