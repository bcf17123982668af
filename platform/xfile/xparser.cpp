/*
 * Parses an in-memory .x file into an XDocument. Parse checks the 16-byte header, inflates a
 * compressed body and hands a token reader to ParseBody, which handles template declarations and
 * top-level data objects in any mix. Templates go into the parser's registry at once, so later
 * members and objects can name them. Each data object's values are read member by member by
 * ReadValues and ReadPrimitive into a byte buffer in the template's layout, then copied into
 * 8-aligned storage, with nested objects and references kept as children. A work budget, a depth
 * limit and a per-object size cap bound what a file can make the parser do.
 */
#include "platform/xfile/xparser.h"

#include <cstring>
#include <map>

#include "platform/xfile/dxfile.h"
#include "platform/xfile/xdecompress.h"

namespace xfile {

namespace {

// Both ReadValues and ParseDataObject fail past this depth, so deep nesting in a file cannot
// exhaust the stack.
constexpr int kMaxDepth = 64;                             // nesting of objects and of template members
// Checked after every element in ReadValues; going past it fails with DXFILEERR_BADALLOC.
constexpr size_t kMaxObjectBytes = 256u * 1024u * 1024u;  // laid-out data of one object

// The three string keywords share one primitive, stored as a char pointer. Any other token gives
// None, which ParseTemplate then requires to be a template name.
XPrimitive PrimitiveOf(XToken t) {
  switch (t) {
    case XToken::Word: return XPrimitive::Word;
    case XToken::Dword: return XPrimitive::Dword;
    case XToken::FloatType: return XPrimitive::Float;
    case XToken::Double: return XPrimitive::Double;
    case XToken::Char: return XPrimitive::Char;
    case XToken::Uchar: return XPrimitive::Uchar;
    case XToken::Sword: return XPrimitive::Sword;
    case XToken::Sdword: return XPrimitive::Sdword;
    case XToken::String8:
    case XToken::Cstring:
    case XToken::Unicode: return XPrimitive::String;
    default: return XPrimitive::None;
  }
}

// Only these primitives are read with ReadInteger, and only scalar members of these types may size
// an array.
bool IsIntegerPrimitive(XPrimitive p) {
  return p == XPrimitive::Word || p == XPrimitive::Dword || p == XPrimitive::Char || p == XPrimitive::Uchar ||
         p == XPrimitive::Sword || p == XPrimitive::Sdword;
}

// Appends the value's bytes in host byte order; memcpy keeps this independent of alignment.
template <typename T>
void Append(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// True when one element of the type is sure to take at least one value from the file,
// so that an array of it is bounded by the bytes left. Memoised by name; a template met
// again while its own answer is pending counts as taking nothing.
bool ConsumesInput(const XTemplateRegistry& registry, const XTemplate& t, std::map<std::string, int>& memo) {
  auto it = memo.find(t.name);
  if (it != memo.end()) return it->second == 1;
  // Marks the template as pending before recursing, so a cycle through members ends as "takes
  // nothing" instead of recursing for ever.
  memo[t.name] = 0;
  bool result = false;
  for (const XTemplateMember& m : t.members) {
    bool fixedNonEmpty = true;
    for (const XDimension& d : m.dims) {
      // A dimension taken from another member may be zero, so only members whose dimensions are
      // all fixed and nonzero prove anything. Example: in "DWORD n; array FLOAT v[n];", v proves
      // nothing but n does.
      if (!d.memberName.empty() || d.fixed == 0) fixedNonEmpty = false;
    }
    if (!fixedNonEmpty) continue;
    if (m.primitive != XPrimitive::None) {
      result = true;
      break;
    }
    // A member whose template is not registered counts as taking nothing.
    std::shared_ptr<const XTemplate> sub = registry.Find(m.typeName);
    if (sub && ConsumesInput(registry, *sub, memo)) {
      result = true;
      break;
    }
  }
  // Replaces the pending 0 with the final answer, so later lookups return at once.
  memo[t.name] = result ? 1 : 0;
  return result;
}

}  // namespace

size_t PrimitiveSize(XPrimitive p) {
  switch (p) {
    case XPrimitive::Word:
    case XPrimitive::Sword: return 2;
    case XPrimitive::Dword:
    case XPrimitive::Sdword:
    case XPrimitive::Float: return 4;
    case XPrimitive::Double: return 8;
    case XPrimitive::Char:
    case XPrimitive::Uchar: return 1;
    // Strings are laid out as pointers to text owned by the node.
    case XPrimitive::String: return sizeof(char*);
    case XPrimitive::None: return 0;
  }
  return 0;
}

HRESULT XParser::Parse(const uint8_t* data, size_t size, XDocument* doc) {
  // Header layout: "xof " at 0, major version "03" at 4 (bytes 6-7 are not checked), format at 8,
  // float size at 12. For example, "xof 0303txt 0032" is uncompressed text with 32-bit floats.
  if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  if (std::memcmp(data + 4, "03", 2) != 0) return DXFILEERR_BADFILEVERSION;
  bool binary = false, compressed = false;
  if (std::memcmp(data + 8, "txt ", 4) == 0) {
  } else if (std::memcmp(data + 8, "bin ", 4) == 0) {
    binary = true;
  } else if (std::memcmp(data + 8, "tzip", 4) == 0) {
    compressed = true;
  } else if (std::memcmp(data + 8, "bzip", 4) == 0) {
    binary = compressed = true;
  } else {
    return DXFILEERR_BADFILETYPE;
  }
  bool doubles = false;
  // This only changes how the reader reads floats; the stored width follows each member's
  // primitive.
  if (std::memcmp(data + 12, "0064", 4) == 0) doubles = true;
  else if (std::memcmp(data + 12, "0032", 4) != 0) return DXFILEERR_BADFILEFLOATSIZE;

  std::vector<uint8_t> inflated;
  const uint8_t* body = data + 16;
  size_t bodySize = size - 16;
  if (compressed) {
    // inflated lives until Parse returns, so the reader's pointer into it stays valid for the
    // whole parse.
    if (!InflateMszipBody(body, bodySize, inflated)) return DXFILEERR_BADFILECOMPRESSIONTYPE;
    body = inflated.data();
    bodySize = inflated.size();
  }
  // Every value read and every nested template entered costs one unit of work: members
  // that take nothing from the file cannot make a small file run for ever.
  m_work = 64 * bodySize + 65536;
  XTokenReader reader(body, bodySize, binary, doubles);
  XDocument parsed;
  // Parses into a local document and moves it out only on success, so a failure leaves *doc
  // untouched. With a null doc the file is only checked, though its templates are still
  // registered.
  HRESULT hr = ParseBody(reader, doc ? &parsed : nullptr);
  if (FAILED(hr)) return hr;
  if (doc) *doc = std::move(parsed);
  return S_OK;
}

HRESULT XParser::ParseBody(XTokenReader& reader, XDocument* doc) {
  for (;;) {
    XToken t = reader.Next();
    switch (t) {
      case XToken::End: return S_OK;
      // Templates may appear between data objects and are registered at once.
      case XToken::Template: {
        HRESULT hr = ParseTemplate(reader);
        if (FAILED(hr)) return hr;
        break;
      }
      case XToken::Name: {
        std::unique_ptr<XDataNode> node;
        // The Name token here is the object's template name; its own name, if any, follows.
        HRESULT hr = ParseDataObject(reader, reader.Text(), doc, 0, node);
        if (FAILED(hr)) return hr;
        if (doc) doc->topLevel.push_back(std::move(node));
        break;
      }
      // Stray separators between top-level items are ignored.
      case XToken::Semicolon:
      case XToken::Comma: break;
      default: return DXFILEERR_PARSEERROR;
    }
  }
}

HRESULT XParser::ParseTemplate(XTokenReader& reader) {
  // Built completely before Add, so a declaration that fails registers nothing.
  auto t = std::make_shared<XTemplate>();
  if (reader.Next() != XToken::Name) return DXFILEERR_PARSEERROR;
  t->name = reader.Text();
  if (reader.Next() != XToken::OBrace) return DXFILEERR_PARSEERROR;
  if (reader.Next() != XToken::Guid) return DXFILEERR_PARSEERROR;
  t->id = reader.GuidValue();
  for (;;) {
    XToken tok = reader.Next();
    if (tok == XToken::CBrace) break;
    if (tok == XToken::OBracket) {
      // Restrictions: [...] or [Name <guid>, Name, ...]
      if (reader.Peek() == XToken::Dot) {
        for (int i = 0; i < 3; ++i) {
          if (reader.Next() != XToken::Dot) return DXFILEERR_PARSEERROR;
        }
        if (reader.Next() != XToken::CBracket) return DXFILEERR_PARSEERROR;
        t->open = true;
        continue;
      }
      for (;;) {
        XToken n = reader.Next();
        if (n == XToken::Name) t->restrictions.push_back(reader.Text());
        else if (n == XToken::Binary) t->restrictions.push_back("BINARY");
        else return DXFILEERR_PARSEERROR;
        // An optional GUID after a restriction name is skipped, not stored.
        if (reader.Peek() == XToken::Guid) reader.Next();
        XToken sep = reader.Next();
        if (sep == XToken::CBracket) break;
        if (sep != XToken::Comma) return DXFILEERR_PARSEERROR;
      }
      continue;
    }
    XTemplateMember m;
    bool isArray = false;
    if (tok == XToken::Array) {
      isArray = true;
      tok = reader.Next();
    }
    m.primitive = PrimitiveOf(tok);
    if (m.primitive == XPrimitive::None) {
      if (tok != XToken::Name) return DXFILEERR_PARSEERROR;
      if (EqualNoCase(reader.Text(), t->name)) return DXFILEERR_PARSEERROR;  // a template cannot hold itself
      // Member types must already be registered, so a template can only contain templates declared
      // before it.
      if (!m_registry.Find(reader.Text())) return DXFILEERR_NOTEMPLATE;
      m.typeName = reader.Text();
    }
    if (reader.Next() != XToken::Name) return DXFILEERR_PARSEERROR;
    m.name = reader.Text();
    while (reader.Peek() == XToken::OBracket) {
      reader.Next();
      XDimension d;
      XToken size = reader.Next();
      if (size == XToken::Integer) {
        // Fixed sizes must fit in 31 bits.
        if (reader.IntegerValue() < 0 || reader.IntegerValue() > 0x7fffffff) return DXFILEERR_BADARRAYSIZE;
        d.fixed = static_cast<uint32_t>(reader.IntegerValue());
      } else if (size == XToken::Name) {
        d.memberName = reader.Text();
        bool known = false;
        for (const XTemplateMember& earlier : t->members) {
          // The size member must be an earlier scalar integer member of this template, with its
          // name in the same capitals.
          if (earlier.name == d.memberName && earlier.dims.empty() && IsIntegerPrimitive(earlier.primitive)) known = true;
        }
        if (!known) return DXFILEERR_BADARRAYSIZE;
      } else {
        return DXFILEERR_PARSEERROR;
      }
      if (reader.Next() != XToken::CBracket) return DXFILEERR_PARSEERROR;
      m.dims.push_back(d);
    }
    // The "array" keyword is required exactly when there are dimensions.
    if (isArray != !m.dims.empty()) return DXFILEERR_PARSEERROR;
    if (reader.Next() != XToken::Semicolon) return DXFILEERR_PARSEERROR;
    t->members.push_back(std::move(m));
    if (t->members.size() > 4096) return DXFILEERR_PARSEERROR;
  }
  // Replaces any earlier template of the same name in any capitals.
  m_registry.Add(t);
  return S_OK;
}

HRESULT XParser::ReadPrimitive(XTokenReader& reader, XPrimitive primitive, XDataNode& node,
                               std::vector<uint8_t>& out, int64_t* integerValue) {
  // Each value costs one unit; at zero the parse fails.
  if (m_work == 0) return DXFILEERR_PARSEERROR;
  --m_work;
  if (IsIntegerPrimitive(primitive)) {
    int64_t v = 0;
    if (!reader.ReadInteger(v)) return DXFILEERR_PARSEERROR;
    // The full value goes back to ReadValues so it can size later arrays.
    if (integerValue) *integerValue = v;
    switch (primitive) {
      case XPrimitive::Word:
      // Narrowing truncates: 70000 stored as a WORD becomes 4464, though counts still see 70000.
      case XPrimitive::Sword: Append(out, static_cast<uint16_t>(v)); break;
      case XPrimitive::Char:
      case XPrimitive::Uchar: Append(out, static_cast<uint8_t>(v)); break;
      default: Append(out, static_cast<uint32_t>(v)); break;
    }
    return S_OK;
  }
  if (primitive == XPrimitive::Float || primitive == XPrimitive::Double) {
    double v = 0;
    if (!reader.ReadFloat(v)) return DXFILEERR_PARSEERROR;
    if (primitive == XPrimitive::Float) Append(out, static_cast<float>(v));
    else Append(out, v);
    return S_OK;
  }
  if (primitive == XPrimitive::String) {
    std::string s;
    if (!reader.ReadString(s)) return DXFILEERR_PARSEERROR;
    // Each string is in its own heap block, so the pointer stored in the data stays valid when the
    // strings vector grows.
    node.strings.push_back(std::make_unique<std::string>(std::move(s)));
    Append(out, node.strings.back()->c_str());
    return S_OK;
  }
  return DXFILEERR_BADTYPE;
}

HRESULT XParser::ReadValues(XTokenReader& reader, const XTemplate& type, XDataNode& node, std::vector<uint8_t>& out,
                            int depth, bool topLevel) {
  // Entering a template costs one unit, so members that take nothing from the file still use up
  // the budget.
  if (depth > kMaxDepth || m_work == 0) return DXFILEERR_PARSEERROR;
  --m_work;
  // Scalar values read so far in this template instance; each nested call keeps its own, so sizes
  // resolve only within one template.
  std::map<std::string, int64_t> counts;
  for (const XTemplateMember& m : type.members) {
    std::shared_ptr<const XTemplate> sub;
    if (m.primitive == XPrimitive::None) {
      sub = m_registry.Find(m.typeName);
      if (!sub) return DXFILEERR_NOTEMPLATE;
    }
    uint64_t count = 1;
    for (const XDimension& d : m.dims) {
      uint64_t n = d.fixed;
      if (!d.memberName.empty()) {
        auto it = counts.find(d.memberName);
        // A negative count is rejected rather than cast to a huge unsigned value.
        if (it == counts.end() || it->second < 0) return DXFILEERR_BADARRAYSIZE;
        n = static_cast<uint64_t>(it->second);
      }
      count *= n;
      // Every element takes at least one byte of the file: a larger count is a lie.
      if (count > reader.Remaining() + 1) return DXFILEERR_BADARRAYSIZE;
    }
    // Up to 64 elements are allowed regardless. Past that, the bound by remaining bytes holds only
    // if each element reads at least one value.
    if (sub && count > 64) {
      std::map<std::string, int> memo;
      if (!ConsumesInput(m_registry, *sub, memo)) return DXFILEERR_BADARRAYSIZE;
    }
    // Start offset of this member within the object's data, kept for its slot.
    const size_t start = out.size();
    for (uint64_t i = 0; i < count; ++i) {
      int64_t integerValue = 0;
      HRESULT hr = sub ? ReadValues(reader, *sub, node, out, depth + 1, false)
                       : ReadPrimitive(reader, m.primitive, node, out, &integerValue);
      if (FAILED(hr)) return hr;
      // Every scalar primitive is recorded, but ParseTemplate lets only integer ones size arrays.
      if (m.dims.empty() && !sub) counts[m.name] = integerValue;
      if (out.size() > kMaxObjectBytes) return DXFILEERR_BADALLOC;
    }
    // Slots describe only the object's own members; nested template members are flattened into the
    // parent member's bytes.
    if (topLevel) node.members.push_back(XMemberSlot{m.name, start, out.size() - start});
  }
  return S_OK;
}

HRESULT XParser::ParseDataObject(XTokenReader& reader, const std::string& typeName, XDocument* doc, int depth,
                                 std::unique_ptr<XDataNode>& out) {
  if (depth > kMaxDepth) return DXFILEERR_PARSEERROR;
  auto node = std::make_unique<XDataNode>();
  node->type = m_registry.Find(typeName);
  if (!node->type) return DXFILEERR_NOTEMPLATE;
  XToken t = reader.Next();
  if (t == XToken::Name) {
    node->name = reader.Text();
    t = reader.Next();
  }
  if (t == XToken::Guid) {
    node->id = reader.GuidValue();
    node->hasId = true;
    t = reader.Next();
  }
  if (t != XToken::OBrace) return DXFILEERR_PARSEERROR;
  // An id inside the braces replaces one given before them.
  if (reader.Peek() == XToken::Guid) {  // text files may put the id first inside the braces
    reader.Next();
    node->id = reader.GuidValue();
    node->hasId = true;
  }
  // Added before the children are parsed, so all lists parents before their children, in file
  // order. The pointer stays valid after out takes ownership because the node is on the heap.
  if (doc && (!node->name.empty() || node->hasId)) doc->all.push_back(node.get());

  std::vector<uint8_t> bytes;
  HRESULT hr = ReadValues(reader, *node->type, *node, bytes, depth, true);
  if (FAILED(hr)) return hr;
  node->dataSize = bytes.size();
  // Rounds up to whole 8-byte words and zeroes them: 13 bytes give 2 words, with the last 3 bytes
  // zero.
  node->storage.assign((bytes.size() + 7) / 8, 0);
  if (!bytes.empty()) std::memcpy(node->storage.data(), bytes.data(), bytes.size());

  for (;;) {
    reader.SkipSeparators();
    XToken tok = reader.Next();
    if (tok == XToken::CBrace) break;
    if (tok == XToken::OBrace) {
      XChild ref;
      // A reference is "{ name }", "{ <guid> }" or both; it is stored here and only resolved by
      // the document's lookups.
      XToken r = reader.Next();
      if (r == XToken::Name) {
        ref.refName = reader.Text();
        r = reader.Next();
      }
      if (r == XToken::Guid) {
        ref.refId = reader.GuidValue();
        ref.refHasId = true;
        r = reader.Next();
      }
      if (r != XToken::CBrace || (ref.refName.empty() && !ref.refHasId)) return DXFILEERR_BADDATAREFERENCE;
      node->children.push_back(std::move(ref));
      continue;
    }
    if (tok != XToken::Name) return DXFILEERR_PARSEERROR;
    XChild child;
    hr = ParseDataObject(reader, reader.Text(), doc, depth + 1, child.data);
    if (FAILED(hr)) return hr;
    node->children.push_back(std::move(child));
  }
  out = std::move(node);
  return S_OK;
}

// ---------------------------------------------------------------------------------------

std::shared_ptr<const XTemplate> XTemplateRegistry::Find(const std::string& name) const {
  // LessNoCase makes the lookup ignore capitals.
  auto it = m_templates.find(name);
  return it == m_templates.end() ? nullptr : it->second;
}

// operator[] keeps the key as first spelled and replaces only the template it maps to.
void XTemplateRegistry::Add(std::shared_ptr<const XTemplate> t) { m_templates[t->name] = std::move(t); }

const XDataNode* XDocument::FindByName(const std::string& name) const {
  // Linear search; the first match in file order wins, compared in exact capitals.
  for (const XDataNode* n : all) {
    if (n->name == name) return n;
  }
  return nullptr;
}

const XDataNode* XDocument::FindById(const GUID& id) const {
  for (const XDataNode* n : all) {
    // Nodes without an id are skipped, so their zeroed id field never matches.
    if (n->hasId && n->id == id) return n;
  }
  return nullptr;
}

}  // namespace xfile
