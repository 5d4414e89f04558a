// The second game in a web page.
#include "platform/web/web.hpp"
#include "tests/second_game/lamp.hpp"

int main() { return tf::web::run(tf::second::game()); }
