// Placeholder translation unit until the codec sources land.
namespace codec {}
