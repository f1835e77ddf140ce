// A small library for the loader's tests.
extern "C" int PellamTestAdd(int a, int b) {
  return a + b;
}
