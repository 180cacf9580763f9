// placeholder until the text window is built: writes pass through as plain text
#include "plotframe/console.hpp"
#include "writer.hpp"
void set_text_window(int, int, int, int) {}
void set_background(int) {}
void high_intensity() {}
void set_attribute(int) {}
void clear_window() {}
void move_cursor(int, int) {}
bool key_pressed() { return true; }
