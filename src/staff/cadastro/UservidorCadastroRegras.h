#pragma once

#include <QString>

#include <optional>

namespace velorin::staff {

// A code typed into the "Código" box: the servant's number, or nullopt when the text is not a
// whole number above 0 that a code can be.
std::optional<int> CodigoDigitado(const QString& texto);

}  // namespace velorin::staff
