// Letter L: two straight tubes of radius 0.9 meeting in a mitre, with an end cap.
#pragma once

void drawLetterL();
