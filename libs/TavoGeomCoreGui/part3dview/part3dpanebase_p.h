#pragma once
// The two records of a 3D pane. Every drawing and view routine of the pane
// reads and writes them; they are split so that the view record can be
// handed to the view operations alone.

#include "TavoGeomCoreGui/part3dview/part3dpanebase.h"
#include "TavoGui/FEAnimationManagerC.h"
#include "TavoOpenGL/FEPanel3DC.h"

#include <memory>

class Part3DPaneBasePrivate
{
public:
    float stereoBase = 0.0f;
    float stereoParallax = 0.0f;
    bool inputDevicesEnabled = false;
    QList<int> selectedPartIds;
    matrixC4x4 extraRotation;
    matrixC4x4 viewBaseMatrix;
    float nearPlane = 1.0f;
    PartInfoList parts;
    float windowZoom = 0.0f;
    float savedZoom = 0.0f;
    float sceneSize = 0.0f;
    vectorC3d sceneMin{-50, -50, -50};
    vectorC3d sceneMax{50, 50, 50};
    vectorC3d defaultMin{-50, -50, -50};
    vectorC3d defaultMax{50, 50, 50};
    vectorC3d modelMin{-50, -50, -50};
    vectorC3d modelMax{50, 50, 50};
    GLuint shadowTexture = GLuint(-1);
    int shadowTextureSize = 2;
    int timerId = 0;
    int lastTick = -1;
    bool fadeRunning = false;
    int fadeStartTime = 0;
    bool animationEnabled = true;
    bool fitPending = false;
    bool faceColorsEnabled = false;
    bool viewAnimationRunning = false;
    bool rotationAnimated = false;
    bool cutDistancesInitialised = false;
    int lastCutAxis = 2;
    double cutDistanceX = 0.0;
    double cutDistanceY = 0.0;
    double cutDistanceZ = 0.0;
    float hiddenAlpha = 0.3f;
    bool destroying = false;
};

class Part3DPaneViewData
{
public:
    float panX = 0.0f;
    float panY = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float centreZ = 0.0f;
    float zoom = 0.0f;
    matrixC4x4 viewMatrix;
    float farPlane = 10.0f;
    float floorRadius = 10.0f;
    double glyphAxisLength = 2.0;
    int width = 0;
    int height = 0;
    FEAnimationManagerC animations;
    int printResolution = 0;
    // Built with the panels; the pane deletes them with its context current.
    std::unique_ptr<FEPanel3DC> mainPanel;
    std::unique_ptr<FEPanel3DC> stereoPanel;
    std::unique_ptr<FEPanel3DC> logoPanel;
    std::unique_ptr<FEPanel3DC> cutPanel;
    CutSpec cut;
    bool cutAllowed = true;
    PColor interactionColour{1, 0, 0, 0};
    int interactionValue = 0;
    PColor edgeColour6{1, 0, 0, 0};
    int colourLists[6] = {-1, -1, -1, -1, -1, -1};
    int hideEdges = 0;
};
