#pragma once
// The two side panels: the velocity as a line at alfa from the field, and
// the magnitude of the force as a horizontal bar. Both are painted in full,
// so a repaint covers the old picture.

/// Paints the velocity panel (Image2) and the force panel (Image3).
void drawPanels();
