#pragma once
namespace kernel {
// The library's order: Dec mirrors every ordering decision of Inc.
enum class Direction { Inc, Dec };
}
