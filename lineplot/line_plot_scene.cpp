/*
 * Turns a laid-out plot into a background rectangle, separate line segments and words, added in
 * that order, with every y flipped because the layout counts from the bottom: at height 400, y 50
 * becomes 350.
 */
#include "lineplot/line_plot_scene.h"

#include <cmath>

#include "meshview/view_state.h"

vector_scene line_plot_scene(const line_plot& p)
{
    vector_scene scene;
    scene.width = p.width, scene.height = p.height;
    scene.rectangle(0, 0, p.width, p.height, black_color);
    const float h = static_cast<float>(p.height);
    for (const plot_line& l : p.lines) {
        scene_item& line = scene.add(scene_item::lines, l.rgb, 1.0f);
        line.xy = {static_cast<float>(l.x0), h - static_cast<float>(l.y0), static_cast<float>(l.x1),
                   h - static_cast<float>(l.y1)};
    }
    scene_item& curve = scene.add(scene_item::lines, white_color, 2.0f);
    for (const std::vector<double>& run : p.curves) {
        if (run.size() == 2) {  // a point between two gaps, as a short dash
            const float x = static_cast<float>(run[0]), y = h - static_cast<float>(run[1]);
            curve.xy.insert(curve.xy.end(), {x - 1.5f, y, x + 1.5f, y});
            continue;
        }
        // Each step adds one whole segment, so inner points are stored twice: three points (six
        // values) give two segments, and an empty run gives none.
        for (std::size_t i = 0; i + 3 < run.size(); i += 2)
            curve.xy.insert(curve.xy.end(), {static_cast<float>(run[i]), h - static_cast<float>(run[i + 1]),
                                             static_cast<float>(run[i + 2]), h - static_cast<float>(run[i + 3])});
    }
    // The curve must still be the last item here, so this has to come before the texts are added;
    // `curve` dangles once popped.
    if (curve.xy.empty()) scene.items.pop_back();
    // Left end and baseline are rounded to whole pixels before the flip: baseline 20.4 at height
    // 400 lands on 380.
    for (const plot_text& t : p.texts)
        scene.words(static_cast<double>(std::lround(t.left())), p.height - std::lround(t.baseline), plot_char_advance,
                    white_color, t.text);
    return scene;
}
