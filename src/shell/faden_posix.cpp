// faden_posix.cpp – ein Thread mit gewählter Stapelgröße (std::thread kann sie nicht setzen).
#include <pthread.h>

#include "plattform.hpp"

namespace vl::shell {

namespace {
void* laufen(void* f) {
  (*static_cast<std::function<void()>*>(f))();
  return nullptr;
}
}  // namespace

bool mitStapelAusfuehren(std::size_t stapel, std::function<void()> f) {
  pthread_attr_t attribute;
  if (pthread_attr_init(&attribute) != 0) return false;
  pthread_t faden;
  const bool ok = pthread_attr_setstacksize(&attribute, stapel) == 0 &&
                  pthread_create(&faden, &attribute, &laufen, &f) == 0;
  pthread_attr_destroy(&attribute);
  if (!ok) return false;
  pthread_join(faden, nullptr);
  return true;
}

}  // namespace vl::shell
