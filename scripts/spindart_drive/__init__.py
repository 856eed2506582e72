"""Drives the real Spindart program as a player would, on X11 (a private
Xvfb) or Wayland (a private headless sway): the toolkit of the end-to-end
tests, the soak, the screenshots and the benchmarks. The command line is
scripts/spindart-drive (cli.py)."""
