// The fake document, body, body element and style, written against the C form of the mshtml
// interfaces: only the calls a page view makes are answered, any other aborts the test program.
#define CINTERFACE
#define COBJMACROS
#include "fake_html_document.h"

#include <mshtml.h>

#include <cstdlib>

namespace {

// Fills every slot of a vtable with a trap, so that an unexpected call is never silent.
HRESULT STDMETHODCALLTYPE Unexpected() { std::abort(); }
// Treats the C vtable struct as a flat array of function pointers and writes Unexpected into each
// one, counting sizeof(Vtbl) / sizeof(Slot) slots. It has to run before the wanted slots are set,
// because it overwrites them all.
template <typename Vtbl>
void Trap(Vtbl* vtbl) {
  using Slot = HRESULT(STDMETHODCALLTYPE*)();
  Slot* slot = reinterpret_cast<Slot*>(vtbl);
  for (size_t i = 0; i < sizeof(Vtbl) / sizeof(Slot); ++i) slot[i] = &Unexpected;
}

// Each struct puts the interface first, so the interface pointer a caller holds is also the
// struct's address. PageOf depends on this when it casts self back to reach page, so the order of
// the members must stay as it is.
struct Doc { IHTMLDocument2 iface; FakePage* page; };
struct Body { IHTMLElement iface; FakePage* page; };
struct BodyElement { IHTMLBodyElement iface; FakePage* page; };
struct Style { IHTMLStyle iface; FakePage* page; };

template <typename T>
FakePage* PageOf(void* self) { return reinterpret_cast<T*>(self)->page; }

// A null BSTR is recorded as the text "(null)" rather than being read.
std::wstring Text(BSTR s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }

// IUnknown of each object: its own counter in the page; the objects live as long as the test.
#define FAKE_UNKNOWN(Type, Iface, counter, iid)                                                    \
  HRESULT STDMETHODCALLTYPE Type##QI(Iface* self, REFIID riid, void** out) {                     \
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, iid)) { \
      *out = self;                                                                                \
      ++PageOf<Type>(self)->counter;                                                              \
      return S_OK;                                                                                \
    }                                                                                             \
    *out = nullptr;                                                                               \
    return E_NOINTERFACE;                                                                         \
  }                                                                                               \
  ULONG STDMETHODCALLTYPE Type##AddRef(Iface* self) { return ++PageOf<Type>(self)->counter; }    \
  ULONG STDMETHODCALLTYPE Type##Release(Iface* self) { return --PageOf<Type>(self)->counter; }

// Each expansion answers IUnknown, IDispatch and the object's own IID with self and adds one to
// its counter in the page. Release only subtracts and never frees, so a count that does not
// balance shows up in the page rather than crashing.
FAKE_UNKNOWN(Doc, IHTMLDocument2, documentRefs, IID_IHTMLDocument2)
FAKE_UNKNOWN(Body, IHTMLElement, bodyRefs, IID_IHTMLElement)
FAKE_UNKNOWN(BodyElement, IHTMLBodyElement, bodyElementRefs, IID_IHTMLBodyElement)
FAKE_UNKNOWN(Style, IHTMLStyle, styleRefs, IID_IHTMLStyle)

BodyElement g_bodyElement;
// The body, body element and style are single objects that every document shares. Each call that
// hands one out points it at the asking document's page, so the last page to ask is the one they
// record into.
Body g_body;
Style g_style;

HRESULT STDMETHODCALLTYPE DocPutCharset(IHTMLDocument2* self, BSTR v) {
  PageOf<Doc>(self)->charset = Text(v);
  return S_OK;
}
// Sets out to null first, so the failing path leaves the caller no dangling pointer. When
// bodyFails is set, no reference is counted; otherwise one bodyRefs is counted for the body handed
// out.
HRESULT STDMETHODCALLTYPE DocGetBody(IHTMLDocument2* self, IHTMLElement** out) {
  FakePage* page = PageOf<Doc>(self);
  *out = nullptr;
  if (page->bodyFails) return E_FAIL;
  g_body.page = page;
  *out = &g_body.iface;
  ++page->bodyRefs;
  return S_OK;
}
// IHTMLBodyElement is handled here because it is not the body's own IID in the macro. With
// noBodyElement it gives E_NOINTERFACE and null; any other IID goes to BodyQI.
HRESULT STDMETHODCALLTYPE BodyQueryInterface(IHTMLElement* self, REFIID riid, void** out) {
  FakePage* page = PageOf<Body>(self);
  if (IsEqualIID(riid, IID_IHTMLBodyElement)) {
    if (page->noBodyElement) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    g_bodyElement.page = page;
    *out = &g_bodyElement.iface;
    ++page->bodyElementRefs;
    return S_OK;
  }
  return BodyQI(self, riid, out);
}
// Never fails. Each call counts one more styleRefs on the calling body's page.
HRESULT STDMETHODCALLTYPE BodyGetStyle(IHTMLElement* self, IHTMLStyle** out) {
  g_style.page = PageOf<Body>(self);
  *out = &g_style.iface;
  ++g_style.page->styleRefs;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE BodyElementPutScroll(IHTMLBodyElement* self, BSTR v) {
  PageOf<BodyElement>(self)->scroll = Text(v);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StylePutOverflow(IHTMLStyle* self, BSTR v) {
  PageOf<Style>(self)->overflow = Text(v);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StylePutBorder(IHTMLStyle* self, BSTR v) {
  PageOf<Style>(self)->border = Text(v);
  return S_OK;
}

// One vtable for each kind of object, filled once by MakeVtables and shared by every instance.
IHTMLDocument2Vtbl g_docVtbl;
IHTMLElementVtbl g_bodyVtbl;
IHTMLBodyElementVtbl g_bodyElementVtbl;
IHTMLStyleVtbl g_styleVtbl;

// A vtable whose every slot traps but the three of IUnknown.
template <typename Vtbl, typename Q, typename A, typename R>
void Unknown(Vtbl* vtbl, Q query, A addRef, R release) {
  // The trap comes first, so any slot not set afterwards aborts the program.
  Trap(vtbl);
  vtbl->QueryInterface = query;
  vtbl->AddRef = addRef;
  vtbl->Release = release;
}

void MakeVtables() {
  Unknown(&g_docVtbl, DocQI, DocAddRef, DocRelease);
  g_docVtbl.put_charset = DocPutCharset;
  g_docVtbl.get_body = DocGetBody;
  Unknown(&g_bodyVtbl, BodyQueryInterface, BodyAddRef, BodyRelease);
  g_bodyVtbl.get_style = BodyGetStyle;
  Unknown(&g_bodyElementVtbl, BodyElementQI, BodyElementAddRef, BodyElementRelease);
  g_bodyElementVtbl.put_scroll = BodyElementPutScroll;
  Unknown(&g_styleVtbl, StyleQI, StyleAddRef, StyleRelease);
  g_styleVtbl.put_overflow = StylePutOverflow;
  g_styleVtbl.put_border = StylePutBorder;
  // Only the shared objects get their vtable pointer here; each document gets its own in
  // NewFakeDocument.
  g_body.iface.lpVtbl = &g_bodyVtbl;
  g_bodyElement.iface.lpVtbl = &g_bodyElementVtbl;
  g_style.iface.lpVtbl = &g_styleVtbl;
}

}  // namespace

IDispatch* NewFakeDocument(FakePage* page) {
  // The function-local static runs MakeVtables once, on the first call, so the vtables are filled
  // before any document is handed out.
  static bool made = (MakeVtables(), true);
  (void)made;
  Doc* doc = new Doc;  // kept for the program's life: the test reads its counters afterwards
  doc->iface.lpVtbl = &g_docVtbl;
  doc->page = page;
  // The C form of IHTMLDocument2 begins with the IUnknown and IDispatch slots, so its pointer
  // serves as an IDispatch. The page's documentRefs starts at 1 for this returned reference.
  return reinterpret_cast<IDispatch*>(&doc->iface);
}
