// Keeps the library non-empty until its first unit lands.
namespace velorin { [[maybe_unused]] static const int kPlaceholder_ini = 0; }
