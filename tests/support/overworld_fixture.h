#pragma once
// An empty room of the running game with stand-in player art, for the overworld tests.
#include "support/support.h"
#include "gfx/sprite.h"
#include "overworld/char_player.h"
#include "runtime/api.h"
#include "runtime/assets.h"

namespace bwtest {

class OverworldTest : public GameTest {
protected:
    explicit OverworldTest(const std::string& tag = "ow") : GameTest(tag) {}
    void SetUp() override {
        GameTest::SetUp();
        // Tests run without the boot loader: boxes of the real size and origin stand in.
        for (int id : {29, 30, 31})
            if (!bw::Assets::get().sprite(id)) {
                bw::gfx::Sprite s;
                s.name = "spr_stand_in_" + std::to_string(id);
                s.width = 20;
                s.height = 30;
                s.xorigin = 10;
                s.yorigin = 29;
                for (int f = 0; f < 4; ++f) s.frames.emplace_back(20, 30, 0xFFFFFFFFu);
                s.compute_bbox_from_alpha();
                s.bbox_left = 4;
                s.bbox_top = 22;
                s.bbox_right = 15;
                s.bbox_bottom = 29;
                bw::Assets::get().add_sprite(std::move(s), id);
            }
        // The settings room, emptied of its screen, is a bare stage.
        bw::rt().room_goto(bw::rt().room_find("room_settings"));
        frame();
        bw::instance_destroy_all(bw::TypeRegistry::get().find("settings_menu")->id);
        frame();
    }
    char_player* spawn_player(double x, double y) {
        char_player* p = bw::instance_create<char_player>(x, y);
        p->image_alpha = 1;
        return p;
    }
    void hold(std::initializer_list<int> keys, int n) {
        std::vector<bw::InputEvent> down, up;
        for (int k : keys) {
            down.push_back({bw::InputKind::KeyDown, k});
            up.push_back({bw::InputKind::KeyUp, k});
        }
        frame(down);
        frames(n - 1);
        frame(up);
    }
};

}  // namespace bwtest
