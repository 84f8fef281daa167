// A header of the top library.
namespace Upper {
int Use();
} // namespace Upper
