// sendung_strom.cpp – GInputStream über eine Sendung.
#include "sendung_strom.hpp"

#include <exception>

#include "lesedienst.hpp"

// Presents a Sendung to GIO as an input stream whose only added state is one owning pointer.
// sendungAlsStrom creates the object and transfers ownership, stromLesen forwards reads, and
// stromBeenden deletes the Sendung once the last reference is gone. The pointer starts as null and
// must be set before the first read.
struct VlSendungStrom {
  // GObject needs the parent instance as the first member; the pointer casts below depend on that
  // layout.
  GInputStream eltern;
  vl::Sendung* sendung;
};

struct VlSendungStromClass {
  GInputStreamClass eltern;
};

G_DEFINE_TYPE(VlSendungStrom, vl_sendung_strom, G_TYPE_INPUT_STREAM)

namespace {

gssize stromLesen(GInputStream* strom, void* ziel, gsize max, GCancellable*, GError** fehler) {
  auto* s = reinterpret_cast<VlSendungStrom*>(strom);
  // Exceptions must not travel through GIO's C frames, so they end here as a GError and -1.
  try {
    auto n = s->sendung->lesen(static_cast<std::uint8_t*>(ziel), max);
    if (n) return static_cast<gssize>(*n);
    g_set_error_literal(fehler, G_IO_ERROR, G_IO_ERROR_FAILED, n.error().c_str());
  } catch (const std::exception& e) {
    g_set_error(fehler, G_IO_ERROR, G_IO_ERROR_FAILED, "%s: %s", vl::meldung::kInternerFehler, e.what());
  } catch (...) {
    g_set_error_literal(fehler, G_IO_ERROR, G_IO_ERROR_FAILED, vl::meldung::kInternerFehler);
  }
  return -1;
}

void stromBeenden(GObject* objekt) {
  delete reinterpret_cast<VlSendungStrom*>(objekt)->sendung;
  G_OBJECT_CLASS(vl_sendung_strom_parent_class)->finalize(objekt);
}

}  // namespace

static void vl_sendung_strom_class_init(VlSendungStromClass* klasse) {
  G_OBJECT_CLASS(klasse)->finalize = &stromBeenden;
  G_INPUT_STREAM_CLASS(klasse)->read_fn = &stromLesen;
}

static void vl_sendung_strom_init(VlSendungStrom* s) { s->sendung = nullptr; }

namespace vl::shell {

GInputStream* sendungAlsStrom(std::unique_ptr<Sendung> sendung) {
  auto* s = static_cast<VlSendungStrom*>(g_object_new(vl_sendung_strom_get_type(), nullptr));
  s->sendung = sendung.release();
  return G_INPUT_STREAM(s);
}

}  // namespace vl::shell
