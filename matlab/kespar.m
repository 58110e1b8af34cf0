%KESPAR  Total-variation denoising of a one-dimensional signal.
%   Y = KESPAR(X, WIDTH, LAMBDA) denoises the first WIDTH samples of the
%   real double vector X and returns the 1-by-NUMEL(X) row Y. Its first WIDTH
%   entries are the piecewise-constant signal that minimises
%
%       0.5*sum((X(1:WIDTH) - Y(1:WIDTH)).^2) + LAMBDA*sum(abs(diff(Y(1:WIDTH))))
%
%   and its remaining entries are zero. X may be a row or a column; Y is
%   always a row. It is computed in one forward pass, no iteration.
%
%   Accuracy: in real arithmetic the pass gives the minimiser itself. In
%   double precision it carries each level as a sample plus or minus LAMBDA,
%   so an entry of Y lies within 4*(eps(LAMBDA) + WIDTH*eps(M)) of the
%   minimiser, M = max(abs(X(1:WIDTH))): the error grows with LAMBDA. For
%   samples of magnitude 1 it is of the order of 1e-6 at LAMBDA = 1e10, and
%   as large as the samples at 1e16.
%
%   WIDTH   how many leading samples of X to denoise: a whole number held in a
%           double scalar, at most NUMEL(X). Zero or negative leaves Y all zero.
%   LAMBDA  the weight of the regularisation: a double scalar, not negative.
%           0 returns the samples unchanged; larger values give fewer, longer
%           constant segments. NaN or Inf gives NaN in Y(1:WIDTH).
%
%   Errors (the first failing check decides):
%     There should be 3 input arguments.
%     Too many output arguments.
%     x must be a vector (double, non-sparse).      (also complex, single, ...)
%     x must have at most 2147483647 elements.
%     width must be an integer scalar.              (double, one element, whole,
%                                                    within 32-bit integers)
%     width must be equal or smaller than signal length.
%     lambda must be a double  scalar.
%     lambda must be nonnegative.
%
%   Example:
%       y = kespar([0 0 10 10 0 0], 6, 1)    % 0.5 0.5 9 9 0.5 0.5
%       y = kespar([3 1 4 1 5 9 2 6]', 5, 1) % 2.5 2.5 2.5 2.5 4 0 0 0
%
%   This file holds the help text only: what runs is the compiled module
%   beside it (kespar.mex in Octave, kespar.mexa64 / .mexw64 / .mexmaci64 /
%   .mexmaci / .mexmaca64 in MATLAB), which takes precedence over an M-file of the same name in the
%   same folder. See build_kespar to compile it.

