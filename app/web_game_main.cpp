// twofold in a web page (platform/web/page lays the page out).
#include "app/twofold_game.hpp"
#include "platform/web/web.hpp"

int main() { return tf::web::run(tf::twofold_game()); }
