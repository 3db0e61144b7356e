// update_platz.cpp – der eine Update-Platz des Prozesses.
#include "update_platz.hpp"

namespace vl {

UpdatePlatz& prozessUpdatePlatz() {
  static UpdatePlatz platz;
  return platz;
}

}  // namespace vl
