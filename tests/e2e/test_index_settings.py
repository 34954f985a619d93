"""The index under the user's control from the settings dialog's Search tab:
the status line follows a pass that runs, and "Pause indexing" with Save
pauses the service, which says so in its status file."""

import os
import re
import unittest

from lfharness import SETTINGS_LOG, SettingsDialog, SidebarTestCase, wait_for

SCREEN_W, BAR_W = 1280, 217


class IndexSettingsTest(SidebarTestCase):
    def status(self):
        path = os.path.join(self.sandbox.runtime_dir, "lanternfly-index.status")
        try:
            with open(path) as f:
                return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        except OSError:
            return {}

    def test_search_tab_follows_a_pass_and_pauses_it(self):
        docs = os.path.join(self.sandbox.home, "docs")
        for i in range(600):
            folder = os.path.join(docs, f"part{i // 100}")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"note{i:03d}.txt"), "w") as f:
                f.write(f"note {i} of a long pass\n")
        config = os.path.join(self.sandbox.home, ".config", "lanternfly-desktop")
        os.makedirs(config, exist_ok=True)
        # A pass slowed to about 20 files a second, so that it is seen running.
        with open(os.path.join(config, "ContentIndex.ini"), "w") as f:
            f.write(f"[ContentIndex]\nScanBackoff=50\n[Catalog]\nFolders={docs}\n")
        x = self.start_x()
        sidebar = self.start_sidebar(x, SETTINGS_LOG)
        sidebar.wait_for_window()
        wait_for(lambda: self.status().get("State") == "indexing"
                 and int(self.status().get("Done", "0")) > 20, timeout=30,
                 what="the pass under way")

        settings = SettingsDialog(sidebar, x)
        since = settings.open_from_title_strip(SCREEN_W - BAR_W)
        settings.page_controls("SystemTab", since)
        controls = settings.show_tab("SearchTab")
        for name in ("IndexFolders", "AddFolder", "RemoveFolder", "ExcludeEdit", "PauseCheck",
                     "BatteryCheck", "IndexStatus"):
            self.assertIn(f"SearchTab:{name}", controls)
        # The status line is read every second.
        wait_for(lambda: int(self.status().get("Done", "0")) > 60, timeout=30,
                 what="more of the pass")
        x.screenshot(self.artefact("settings-search-tab-during-pass.png"))

        settings.click(controls["SearchTab:PauseCheck"], dx=8)
        settings.click(controls["SearchTab:SaveButton"])
        wait_for(lambda: self.status().get("State") == "paused", timeout=15,
                 what="the service paused")
        with open(os.path.join(config, "ContentIndex.ini")) as f:
            written = f.read()
        # Save applies the chosen profile to [ContentIndex] too; [Catalog] keeps its scope.
        self.assertIn(f"[Catalog]\nFolders={docs}\n", written)
        self.assertRegex(written, re.compile(r"^Paused=1$", re.M))
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
