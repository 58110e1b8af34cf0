function y = kespar(x, width, lambda)
%KESPAR  Denoise a signal by total variation, as a piecewise constant fit.
%   y = kespar (x, width, lambda)
%
%   Y = KESPAR(X, WIDTH, LAMBDA) denoises the first WIDTH samples of the
%   real double vector X and returns the 1-by-NUMEL(X) row Y. Its first WIDTH
%   entries are the piecewise-constant signal that minimises
%
%       0.5*sum((X(1:WIDTH) - Y(1:WIDTH)).^2) + LAMBDA*sum(abs(diff(Y(1:WIDTH))))
%
%   and its remaining entries are zero. X may be a row or a column; Y is
%   always a row. It is computed in one forward pass, no iteration.
%
%   X       the signal: a real double vector, not sparse.
%   WIDTH   how many leading samples of X to denoise: a whole number held in a
%           double scalar, at most NUMEL(X). Zero or negative leaves Y all zero.
%   LAMBDA  the weight of the regularisation: a double scalar, not negative.
%           0 returns the samples unchanged; larger values give fewer, longer
%           constant segments. NaN or Inf gives NaN in Y(1:WIDTH).
%
%   Cost: a call of width n takes between n - 1 and n*(n - 1)/2 steps of one
%   sample read each, so at most n/2 a sample. It is linear in n on noisy
%   signals without a trend (1 to about 20 steps per sample whatever LAMBDA
%   is), on clean slow signals (ramps, staircases, the turns of a sine) and
%   on noisy slow trends (ramps, drifts, slow cycles, decays) whose segments
%   re-read 256 samples or more, about sqrt(4*LAMBDA/slope): those are
%   settled from a fixed 12 KB summary of the samples, at 1.6 to 20 times the
%   cost of white noise whatever LAMBDA is. It is not linear where the
%   segments re-read fewer samples (up to that many steps per sample), and
%   on the worst case, where the cost per sample grows with log(n). A call
%   cannot be interrupted.
%
%   Accuracy: in real arithmetic the pass gives the minimiser itself. In
%   double precision it carries each level as a sample plus or minus LAMBDA,
%   so an entry of Y lies within 4*(eps(LAMBDA) + WIDTH*eps(M)) of the
%   minimiser, M = max(abs(X(1:WIDTH))): the error grows with LAMBDA. For
%   samples of magnitude 1 it is of the order of 1e-6 at LAMBDA = 1e10, and
%   as large as the samples at 1e16. Every build gives the same bits.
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
%   Examples:
%       y = kespar([0 0 10 10 0 0], 6, 1)    % 0.5 0.5 9 9 0.5 0.5
%       y = kespar([3 1 4 1 5 9 2 6]', 5, 1) % 2.5 2.5 2.5 2.5 4 0 0 0
%
%   Many signals, one to a column of X:
%       Y = zeros(size(X));
%       for j = 1:size(X, 2)
%           Y(:, j) = kespar(X(:, j), size(X, 1), lambda);
%       end
%   or in GNU Octave spread over processes (package parallel, pkg load parallel):
%       Y = cell2mat(parcellfun(nproc, @(c) kespar(c, numel(c), lambda)', ...
%                               num2cell(X, 1), 'UniformOutput', false));
%
%   What runs is the compiled module beside this file (kespar.mex in Octave,
%   kespar.mexa64, kespar.mexw64, kespar.mexmaci64, kespar.mexmaci or
%   kespar.mexmaca64 in MATLAB), which takes precedence over this file. This
%   function runs only where no module is on the path, and says which file is
%   missing.
%
%   See also kespar_demo.

error('kespar:noModule', ...
      ['kespar: no compiled module kespar.%s for this platform on the path. ' ...
       'Run build_kespar to compile it from the sources in src/ (MATLAB: after ' ...
       'mex -setup C++).'], mexext());
end

%!demo
%! ## A noisy step, and the same denoised.
%! x = [0 0 0 0 5 5 5 5] + [0.3 -0.2 0.1 -0.4 0.2 0.3 -0.1 -0.2];
%! y = kespar (x, numel (x), 1)
%! ## Many signals, one to a column, in a loop.
%! X = [x' fliplr(x)'];
%! Y = zeros (size (X));
%! for j = 1:columns (X)
%!   Y(:, j) = kespar (X(:, j), rows (X), 1);
%! endfor
%! Y

%!test
%! y = kespar ([0 0 10 10 0 0], 6, 1);
%! assert (typecast (y, "uint64"), typecast ([0.5 0.5 9 9 0.5 0.5], "uint64"));

%!test
%! ## Past width the result is zero, and a column gives a row.
%! y = kespar ([3 1 4 1 5 9 2 6]', 5, 1);
%! assert (typecast (y, "uint64"), typecast ([2.5 2.5 2.5 2.5 4 0 0 0], "uint64"));

## The columns of a matrix, in a loop and spread over processes with
## parcellfun (Debian's octave-parallel), give the same bits.
%!test
%! if (! exist ("parcellfun"))
%!   pkg load parallel
%! endif
%! randn ("state", 7);
%! X = cumsum (randn (500, 12)) + 3 * (randn (500, 12) > 1.5);
%! lambda = 2;
%! Y = zeros (size (X));
%! for j = 1:columns (X)
%!   Y(:, j) = kespar (X(:, j), rows (X), lambda);
%! endfor
%! P = cell2mat (parcellfun (4, @(c) kespar (c, numel (c), lambda)', num2cell (X, 1),
%!                           "UniformOutput", false, "VerboseLevel", 0));
%! assert (typecast (P(:), "uint64"), typecast (Y(:), "uint64"));
